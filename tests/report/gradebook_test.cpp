// The gradebook: gradings kept, kept once, exported with each student's best
// attempt, a file that is no gradebook refused, and a grading killed between
// two answers leaving the answers kept before it whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "report/gradebook.h"

namespace pidmodel {
namespace {

// The exported columns show that grading adds a goal this challenge doesn't list,
// reachesTarget_steadyStateError_rad, so each answer to it is graded on three goals.
Challenge Quick()
{
    Challenge challenge;
    challenge.title = "Quick";
    challenge.digest = std::string(64, 'a');
    challenge.goals = {{"overshoot_pct", 10.0, false}, {"settlingTime_s", 4.0, false}};
    return challenge;
}

// It names a steady-state goal of its own, and its exported columns then carry no added
// reachesTarget goal, unlike those of Quick.
Challenge Calm()
{
    Challenge challenge;
    challenge.title = "Calm";
    challenge.digest = std::string(64, 'b');
    challenge.goals = {{"overshoot_pct", 2.0, false}, {"steadyStateError_rad", 0.01, false}};
    return challenge;
}

// An answer to `challenge` whose step of 1 rad overshot by `overshoot` % and
// settled after `settling` s exactly on its target.
ClassAnswer Graded(const Challenge& challenge, const char* student, const char* file,
                   double overshoot, double settling)
{
    StepMetrics step;
    step.target = 1.0;
    step.finalValue = 1.0;
    step.overshoot = overshoot;
    step.settlingTime = settling;
    // With no error left at the end, the goals on reaching the target are met, so overshoot and
    // settling time alone decide whether an answer passes.
    step.steadyStateError = 0.0;
    step.peakVoltage = 9.0;
    ClassAnswer answer;
    answer.student = student;
    answer.file = file;
    // The digest follows from the file name alone: two answers built with the same name count as
    // the same content, even when their figures differ.
    answer.contentDigest = std::string(file) + "-digest";
    answer.report.emplace();
    answer.report->goals = Grade(challenge.goals, step);
    answer.report->metrics = step;
    answer.report->stable = true;
    return answer;
}

class GradebookTest : public ::testing::Test {
protected:
    // QCoreApplication keeps references to argc and argv for as long as it lives, hence the
    // statics. Only one instance may exist in a process, so one already there is used as it is.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "gradebook_test";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            app = new QCoreApplication(argc, argv);
        }
    }
    [[nodiscard]] QString Path(const char* name) const { return dir.filePath(name); }
    // A failed open is reported with its error and comes back as null; ASSERT_TRUE can't be used
    // here, as it needs a function returning void.
    std::unique_ptr<Gradebook> Open(const QString& path) const
    {
        GradebookOpen open = Gradebook::Open(path);
        EXPECT_TRUE(open.gradebook) << open.error;
        return std::move(open.gradebook);
    }
    static inline QCoreApplication* app = nullptr;
    // GoogleTest builds a new fixture for each test, so each gets an empty directory of its own,
    // removed with its files afterwards.
    QTemporaryDir dir;
};

// Ada passes at her second try; Bob passes, then hands in worse (his pass
// counts); Cy never passes, and his first try met more goals; Dee's two
// tries meet as many goals, and the later counts.
TEST_F(GradebookTest, ExportsEachStudentsBestAttemptAtEveryChallenge)
{
    const auto book = Open(Path("class.gradebook"));
    ASSERT_TRUE(book);
    const Challenge quick = Quick();
    ASSERT_EQ(book->Record(quick, {Graded(quick, "Ada", "ada1.json", 20, 3),
                                   Graded(quick, "Bob", "bob1.json", 5, 2),
                                   Graded(quick, "Cy", "cy1.json", 30, 3),
                                   Graded(quick, "Dee", "dee1.json", 20, 3)}),
              "");
    // Cy's first try met two of three goals (settling in 3 s and reaching the target), this one
    // only the target, so the row keeps 30 and 3. Dee meets the same two goals both times, so the
    // later 15 replaces 20.
    ASSERT_EQ(book->Record(quick, {Graded(quick, "Ada", "ada2.json", 5, 3),
                                   Graded(quick, "Bob", "bob2.json", 30, 9),
                                   Graded(quick, "Cy", "cy2.json", 30, 9),
                                   Graded(quick, "Dee", "dee2.json", 15, 3)}),
              "");
    const Challenge calm = Calm();
    ASSERT_EQ(book->Record(calm, {Graded(calm, "Ada", "ada-calm.json", 1, 2)}), "");
    std::string error;
    // Calm's columns come before Quick's though it was recorded second. Students who never
    // answered Calm get empty cells there, not "no".
    EXPECT_EQ(book->ExportCsv(error),
              "student,Calm: passed,Calm: overshoot_pct,Calm: steadyStateError_rad,"
              "Quick: passed,Quick: overshoot_pct,Quick: settlingTime_s,"
              "Quick: reachesTarget_steadyStateError_rad\r\n"
              "Ada,yes,1,0,yes,5,3,0\r\n"
              "Bob,,,,yes,5,2,0\r\n"
              "Cy,,,,no,30,3,0\r\n"
              "Dee,,,,no,15,3,0\r\n");
    EXPECT_EQ(error, "");
}

// Grading again keeps nothing twice and changes nothing kept; an answer
// handed in again with new content is a new attempt.
TEST_F(GradebookTest, GradingAgainAddsOnlyWhatIsNew)
{
    const Challenge quick = Quick();
    const std::vector<ClassAnswer> answers = {Graded(quick, "Ada", "ada.json", 20, 3),
                                              Graded(quick, "Bob", "bob.json", 5, 2)};
    {
        // The inner scope closes this gradebook before the next open, so what follows reads what
        // reached the file.
        const auto book = Open(Path("again.gradebook"));
        ASSERT_EQ(book->Record(quick, answers), "");
    }
    const auto book = Open(Path("again.gradebook"));
    std::string error;
    const std::string before = book->ExportCsv(error);
    ASSERT_EQ(book->Record(quick, answers), "");
    EXPECT_EQ(book->Attempts(), 2);
    EXPECT_EQ(book->ExportCsv(error), before);
    ClassAnswer mended = Graded(quick, "Ada", "ada.json", 5, 3);
    // Without a digest of its own this answer would carry "ada.json-digest" again, the one already
    // kept, and wouldn't count as a new attempt.
    mended.contentDigest = "mended";
    ASSERT_EQ(book->Record(quick, {mended}), "");
    EXPECT_EQ(book->Attempts(), 3);
    EXPECT_NE(book->ExportCsv(error).find("Ada,yes,5,3,0\r\n"), std::string::npos);
}

TEST_F(GradebookTest, RefusesWhatIsNotAGradebook)
{
    QFile text(Path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("grades: Ada A, Bob B\n");
    text.close();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(Path("other.sqlite"));
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec("CREATE TABLE t(x)");
        QSqlDatabase later = QSqlDatabase::addDatabase("QSQLITE", "later");
        later.setDatabaseName(Path("later.gradebook"));
        ASSERT_TRUE(later.open());
        QSqlQuery(later).exec("CREATE TABLE t(x)");
        // With the gradebook's own application id in place, only the schema version, one above the
        // known, is left as the reason to refuse this file.
        QSqlQuery(later).exec(QString("PRAGMA application_id = %1").arg(Gradebook::kApplicationId));
        QSqlQuery(later).exec(
            QString("PRAGMA user_version = %1").arg(Gradebook::kSchemaVersion + 1));
        other.close();
        later.close();
    }
    // Qt wants no QSqlDatabase or query still using a connection when it is removed, so both
    // handles went out of scope in the block above.
    QSqlDatabase::removeDatabase("other");
    QSqlDatabase::removeDatabase("later");
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"notes.txt", "not a gradebook"},
        {"other.sqlite", "an SQLite database, but not a gradebook"},
        {"later.gradebook", "a later version"},
    };
    for (const auto& c : cases) {
        const QByteArray before = [&] {
            QFile file(Path(c.file));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const GradebookOpen open = Gradebook::Open(Path(c.file));
        EXPECT_FALSE(open.gradebook) << c.file;
        EXPECT_NE(open.error.find(c.said), std::string::npos) << c.file << ": " << open.error;
        QFile after(Path(c.file));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before) << c.file << " is left as it was";
    }
}

// A grading killed after its first answer was kept leaves a gradebook that
// opens, holds that answer whole, and takes the rest when graded again.
TEST_F(GradebookTest, SurvivesAKillBetweenTwoAnswers)
{
    const Challenge quick = Quick();
    const std::vector<ClassAnswer> answers = {Graded(quick, "Ada", "ada.json", 5, 3),
                                              Graded(quick, "Bob", "bob.json", 30, 9)};
    const QString path = Path("killed.gradebook");
    // The child opens the gradebook itself after the fork, so no SQLite connection is carried
    // across it, and the kill ends the child alone.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        GradebookOpen open = Gradebook::Open(path);
        if (open.gradebook) {
            // The callback runs once an answer has been kept. SIGKILL can't be caught, so no
            // destructor or closing step runs after Ada's answer.
            open.gradebook->Record(quick, answers, [](std::size_t) { raise(SIGKILL); });
        }
        // Reached only if the open failed or no callback ran; the child then exits normally and
        // the parent's check for SIGKILL fails. _exit keeps it from running the rest of the test
        // program.
        _exit(0);
    }
    int status = 0;
    // Waiting makes sure the child is gone, and its file locks with it, before the parent opens
    // the same file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed midway";
    const auto book = Open(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->Attempts(), 1);
    std::string error;
    EXPECT_EQ(book->ExportCsv(error),
              "student,Quick: passed,Quick: overshoot_pct,Quick: settlingTime_s,"
              "Quick: reachesTarget_steadyStateError_rad\r\n"
              "Ada,yes,5,3,0\r\n");
    // The whole list is handed in again: Ada's answer is already kept and adds nothing, Bob's is
    // new, so the count goes from 1 to 2.
    ASSERT_EQ(book->Record(quick, answers), "");
    EXPECT_EQ(book->Attempts(), 2);
}

}  // namespace
}  // namespace pidmodel
