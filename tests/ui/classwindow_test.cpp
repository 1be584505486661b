// "Grade a Class": a class graded in the background as --grade grades it,
// its table sorted by a figure, selected students' runs on the trend under
// their names, the export the command line's bytes, and a feedback report.
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>

#include <sstream>

#include "app/commandline.h"
#include "tests/ui/uifixture.h"
#include "ui/teaching/classwindow.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

// Fixture that gives each test its own folder of seven answer files and a class window already
// pointed at that folder and the challenge. Nothing is graded yet when a test body starts, so each
// test calls GradeByClick before it reads the table.
class ClassGrading : public UiTest {
protected:
    // The base SetUp comes first because the form used below is the base fixture's. The answer
    // files are written before SetAnswers names their folder.
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Six designs, one student's name holding what HTML and a button's
        // mnemonic would take for their own, and a file that is no answer.
        const struct {
            const char* file;
            const char* student;
            int kp, kd;
        } answers[] = {{"ada.json", "Ada", 46, 14}, {"bob.json", "Bob & <b>Co</b>", 20, 0},
                       {"cy.json", "Cy", 30, 6},    {"dee.json", "Dee", 40, 10},
                       {"eve.json", "Eve", 10, 2},  {"fay.json", "Fay", 25, 8}};
        for (const auto& a : answers) {
            // Each arg fills the lowest marker left, so Ada's file reads {"gains":
            // {"Proportional": 46, "Derivative": 14}, "answer": {"student": "Ada"}}. The name goes
            // in unescaped: a quote or backslash in it would break the JSON.
            Write(a.file, QString(R"({"gains": {"Proportional": %1, "Derivative": %2}, )"
                                  R"("answer": {"student": "%3"}})")
                              .arg(a.kp)
                              .arg(a.kd)
                              .arg(a.student));
        }
        // Valid JSON, yet without gains. It still takes a row, which is why the tests count seven
        // rows for six designs.
        Write("none.json", "{}");
        form->findChild<QAction*>("GradeClass")->trigger();
        window = form->classWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->SetChallenge(challenge));
        window->SetAnswers(folder.path());
        table = window->findChild<QTableView*>("ClassTable");
        ASSERT_NE(table, nullptr);
    }

    // A failed ASSERT here leaves only this helper, not the test that called it. The file is
    // flushed and closed when it goes out of scope, before any grading reads it.
    void Write(const char* name, const QString& json) const
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json.toUtf8());
    }

    // The click only starts the grading, which runs in the background; without the wait a test
    // could read the table before its rows are in.
    void GradeByClick()
    {
        QTest::mouseClick(window->findChild<QPushButton*>("GradeClass"), Qt::LeftButton);
        window->WaitForGrading();
    }

    // Rows count in the order the view shows, so the same number can mean another student after a
    // sort.
    [[nodiscard]] QString Cell(int row, int column) const
    {
        return table->model()->index(row, column).data().toString();
    }

    // Finds a column by its heading, so the tests don't depend on column positions. ASSERT can't
    // be used in a function that returns a value, so a missing heading is recorded as a failure
    // and column 0 stands in.
    [[nodiscard]] int Column(const QString& header) const
    {
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            if (table->model()->headerData(c, Qt::Horizontal).toString() == header) {
                return c;
            }
        }
        ADD_FAILURE() << "no column " << header.toStdString();
        return 0;
    }

    // Replaces the selection with these rows, numbered as currently sorted. The Rows flag widens
    // each index from its first cell to the whole row, and Select adds to the rows already chosen
    // in the loop.
    void SelectRows(std::initializer_list<int> rows) const
    {
        table->clearSelection();
        for (const int row : rows) {
            table->selectionModel()->select(
                table->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QTemporaryDir folder;
    const QString challenge = QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-quick-step.json";
    ClassWindow* window = nullptr;
    QTableView* table = nullptr;
};

TEST_F(ClassGrading, GradesAsTheCommandLineAndSortsByAFigure)
{
    GradeByClick();
    ASSERT_EQ(table->model()->rowCount(), 7);
    // Each figure as --check gives it for the same answer.
    const ScenarioRead read = ReadScenarioFile(challenge);
    ASSERT_TRUE(read.scenario);
    const int overshoot = Column("Overshoot (%)");
    int passed = 0;
    for (int row = 0; row < 7; ++row) {
        // The file name is read from the row itself, so the comparison holds whatever order the
        // rows come in.
        const QString file = Cell(row, Column("File"));
        if (file == "none.json") {
            EXPECT_EQ(Cell(row, Column("Passed")), "no");
            EXPECT_TRUE(Cell(row, Column("Notes")).contains("sets no gains"));
            continue;
        }
        const ScenarioRead saved = ReadScenarioFile(folder.filePath(file));
        const ChallengeReport report =
            CheckChallenge(*read.scenario, AnswerOf(*read.scenario, *saved.scenario));
        // The challenge's first goal is the one compared with the overshoot column. Its value is
        // optional and is dereferenced below, hence the ASSERT.
        ASSERT_TRUE(report.goals.front().value) << file.toStdString();
        const bool passes = report.Verdict() == ChallengeVerdict::Passed;
        passed += passes;
        EXPECT_EQ(Cell(row, Column("Passed")), passes ? "yes" : "no") << file.toStdString();
        EXPECT_EQ(Cell(row, overshoot).toStdString(),
                  ValueBesideLimit(*report.goals.front().value, report.goals.front().goal.limit))
            << file.toStdString();
    }
    // The refused file counts among the 7 and again as the 1: with two passes the text would be "2
    // of 7 answers pass; 1 could not be graded."
    EXPECT_EQ(window->findChild<QLabel*>("GradingStatus")->text(),
              QString("%1 of 7 answers pass; 1 could not be graded.").arg(passed));
    // Sorted by the overshoot, as numbers (a text order would put 18 before 2).
    table->horizontalHeader()->setSortIndicator(overshoot, Qt::AscendingOrder);
    // UserRole gives the number behind the cell's text. The refused row is in this check too: an
    // empty value would read as 0 and break the order after a positive overshoot.
    std::vector<double> shown;
    for (int row = 0; row < 7; ++row) {
        shown.push_back(table->model()->index(row, overshoot).data(Qt::UserRole).toDouble());
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(Cell(6, Column("File")), "none.json") << "no figure sorts last";

    // The export: the command line's table, byte for byte, and its summary beside it.
    const QString csv = folder.filePath("out/class.csv");
    // Opening a file for writing does not create its directory, so it is made first. It lies
    // inside the answers folder, so the command line below must add no row for it.
    QDir().mkpath(folder.filePath("out"));
    // Export returns an error text; empty means it succeeded. The view is still sorted by
    // overshoot here, and the bytes must match the command line's even so.
    ASSERT_EQ(window->Export(csv), "");
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(
        RunCommandLine({"--grade", challenge.toStdString(), folder.path().toStdString()}, out, err),
        1)
        << err.str();
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll().toStdString(), out.str());
    EXPECT_TRUE(QFile::exists(folder.filePath("out/class.html")));
}

TEST_F(ClassGrading, SelectedStudentsRunsAreDrawnUnderTheirNames)
{
    GradeByClick();
    const int student = Column("Student");
    // Sorting comes before any row is picked, since the row numbers below rely on the order by
    // name.
    table->sortByColumn(student, Qt::AscendingOrder);
    // Rows by name: the refused file (no name), Ada, Bob & <b>Co</b>, Cy, ...
    ASSERT_EQ(Cell(1, student), "Ada");
    ASSERT_EQ(Cell(2, student), "Bob & <b>Co</b>");
    SelectRows({1, 2});
    ASSERT_EQ(form->live().ghosts().All().size(), 2u);
    EXPECT_EQ(form->live().ghosts().All()[0].label, "Ada");
    EXPECT_EQ(form->live().ghosts().All()[1].label, "Bob & <b>Co</b>");
    ASSERT_NE(form->trendWindow(), nullptr);
    EXPECT_TRUE(form->trendWindow()->isVisible());
    // The trend is the challenge's, and the name shows as it is written.
    ASSERT_NE(form->activity().record().challenge(), nullptr);
    EXPECT_EQ(form->activity().record().challenge()->title, "Fast and calm");
    // Ghost buttons are numbered from 0, so this is the second ghost, Bob's.
    auto* bob = form->trendWindow()->findChild<QPushButton*>("Ghost1");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->text(), "\u2715 Bob && <b>Co</b>") << "a mnemonic would hide the &";
    EXPECT_EQ(window->findChild<QLabel*>("SelectionNote")->text(), "");
    // More than the trend holds: the first five, and a note that says so.
    SelectRows({0, 1, 2, 3, 4, 5, 6});
    // All seven rows are selected, but the refused one has no run to draw. That leaves six, of
    // which five fit, and these are the numbers in the note.
    EXPECT_EQ(form->live().ghosts().All().size(), GhostShelf::kMost);
    EXPECT_EQ(window->findChild<QLabel*>("SelectionNote")->text(),
              "The trend draws 5 runs at most: the first 5 of the 6 selected are drawn.");
    // A student's feedback report, their name as text.
    const QString report = window->WriteFeedback(2);
    // The argument is a row as shown: row 2 is Bob in the order by name, which the check for
    // bob.json confirms. An empty path means no report was written.
    ASSERT_FALSE(report.isEmpty());
    QFile html(report);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    EXPECT_TRUE(page.contains("bob.json"));
    EXPECT_TRUE(page.contains("Fast and calm"));
}

TEST_F(ClassGrading, CancelKeepsTheTableItShowed)
{
    GradeByClick();
    ASSERT_EQ(window->answers().size(), 7u);
    // An eighth answer makes the two outcomes differ: a grading that ran to its end would show 8
    // rows, a cancelled one leaves the earlier 7.
    Write("gil.json", R"({"gains": {"Proportional": 33}, "answer": {"student": "Gil"}})");
    QTest::mouseClick(window->findChild<QPushButton*>("GradeClass"), Qt::LeftButton);
    QTest::mouseClick(window->findChild<QPushButton*>("CancelGrading"), Qt::LeftButton);
    window->WaitForGrading();
    // Lets events still queued for this thread run, so that a late result would show up before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->answers().size(), 7u) << "the grading before it";
    EXPECT_EQ(table->model()->rowCount(), 7);
    EXPECT_TRUE(window->findChild<QLabel*>("GradingStatus")->text().contains("cancelled"));
    EXPECT_TRUE(window->findChild<QPushButton*>("GradeClass")->isEnabled());
}

}  // namespace
}  // namespace pidmodel
