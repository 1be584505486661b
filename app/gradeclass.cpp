// --grade: a class's answers to one challenge, each graded as --check grades
// it, in parallel, into one table; with --out each student's feedback and
// the class summary; with --gradebook the grading kept. --gradebook --export.
// oneTBB before Qt, whose `emit` macro its headers would read otherwise.
#include <tbb/parallel_for.h>

#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commandfiles.h"
#include "app/commands.h"
#include "app/exitstatus.h"
#include "report/classreport.h"
#include "report/gradebook.h"
#include "teaching/classgrading.h"

namespace pidmodel {
namespace {

std::string InFolder(const std::string& folder, const QString& name)
{
    return QDir(QString::fromStdString(folder)).filePath(name + ".html").toStdString();
}

// Each graded answer's feedback, then the class summary, in `folder`.
bool WriteFeedback(const Scenario& challenge, const std::vector<ClassAnswer>& answers,
                   const std::string& folder, std::ostream& err)
{
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        err << kProgram << ": --out " << folder << ": cannot make the folder\n";
        return false;
    }
    const auto fonts = HeadlessApplication(true);
    const std::vector<QString> names = FeedbackNames(answers);
    const QFont font = QGuiApplication::font();
    // Drawn and saved on every core: each save waits for its disk, and the
    // waits overlap. A failure is said once, the first in the table's order.
    std::vector<std::string> failures(answers.size());
    tbb::parallel_for(std::size_t{0}, answers.size(), [&](std::size_t i) {
        if (names[i].isEmpty()) {
            return;
        }
        std::ostringstream failure;
        const QByteArray page = FeedbackHtml(challenge, answers[i], font).toUtf8();
        if (!WriteFile(InFolder(folder, names[i]), page.toStdString(), failure)) {
            failures[i] = failure.str();
        }
    });
    const auto failed = std::find_if(failures.begin(), failures.end(),
                                     [](const std::string& failure) { return !failure.empty(); });
    if (failed != failures.end()) {
        err << *failed;
        return false;
    }
    return WriteFile(InFolder(folder, kClassSummaryName),
                     ClassSummaryHtml(*challenge.challenge, answers).toUtf8().toStdString(), err);
}

// The gradebook at `path` opened; nothing, with the reason on `err`, where it cannot be.
std::unique_ptr<Gradebook> OpenGradebook(const std::string& path, std::ostream& err)
{
    GradebookOpen open = Gradebook::Open(QString::fromStdString(path));
    if (!open.gradebook) {
        err << kProgram << ": --gradebook " << path << ": " << open.error << '\n';
    }
    return std::move(open.gradebook);
}

bool KeepInGradebook(const std::string& path, const Challenge& challenge,
                     const std::vector<ClassAnswer>& answers, std::ostream& err)
{
    const auto app = HeadlessApplication(false);
    const auto gradebook = OpenGradebook(path, err);
    if (!gradebook) {
        return false;
    }
    if (const std::string why = gradebook->Record(challenge, answers); !why.empty()) {
        err << kProgram << ": --gradebook " << path << ": " << why << '\n';
        return false;
    }
    return true;
}

// `csv` to --csv's file, or to `out`.
bool WriteTable(const Request& options, const std::string& csv, std::ostream& out,
                std::ostream& err)
{
    if (!options.csv) {
        out << csv;
        return true;
    }
    return WriteFile(*options.csv, csv, err);
}

// Whether --csv names an input of the command (the challenge or the
// gradebook), which the table would overwrite; said on `err`.
bool CsvOverwritesAnInput(const Request& options, std::ostream& err)
{
    for (const std::optional<std::string>& input : {options.grade, options.gradebook}) {
        if (options.csv && input && SameFile(*options.csv, *input)) {
            err << kProgram << ": --csv " << *options.csv
                << " is an input file: the table would overwrite it\n";
            return true;
        }
    }
    return false;
}

}  // namespace

int PrintGrade(const Request& options, std::ostream& out, std::ostream& err)
{
    if (CsvOverwritesAnInput(options, err)) {
        return kExitUsage;
    }
    const auto challenge = ReadChallengeFile(*options.grade, err);
    if (!challenge) {
        return kExitUsage;
    }
    const std::vector<ClassAnswer> answers =
        GradeClass(*challenge, AnswerFiles(options.gradeAnswers));
    if (options.out && !WriteFeedback(*challenge, answers, *options.out, err)) {
        return kExitUsage;
    }
    if (options.gradebook &&
        !KeepInGradebook(*options.gradebook, *challenge->challenge, answers, err)) {
        return kExitUsage;
    }
    if (!WriteTable(options, ClassCsv(*challenge->challenge, answers), out, err)) {
        return kExitUsage;
    }
    const bool refused = std::any_of(answers.begin(), answers.end(),
                                     [](const ClassAnswer& answer) { return !answer.report; });
    return refused ? kExitFault : kExitDone;
}

int PrintGradebook(const Request& options, std::ostream& out, std::ostream& err)
{
    if (CsvOverwritesAnInput(options, err)) {
        return kExitUsage;
    }
    const auto app = HeadlessApplication(false);
    const auto gradebook = OpenGradebook(*options.gradebook, err);
    if (!gradebook) {
        return kExitUsage;
    }
    std::string error;
    const std::string csv = gradebook->ExportCsv(error);
    if (!error.empty()) {
        err << kProgram << ": --gradebook " << *options.gradebook << ": " << error << '\n';
        return kExitUsage;
    }
    return WriteTable(options, csv, out, err) ? kExitDone : kExitUsage;
}

}  // namespace pidmodel
