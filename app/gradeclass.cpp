// --grade: a class's answers to one challenge, each graded as --check grades
// it, in parallel, into one table: CSV as RFC 4180 describes, a row a file.
// oneTBB before Qt, whose `emit` macro its headers would read otherwise.
#include <tbb/parallel_for.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <QGuiApplication>

#include <set>

#include "activity/activity.h"
#include "app/commandfiles.h"
#include "app/commandline.h"
#include "app/commands.h"
#include "app/exitstatus.h"
#include "core/figures.h"
#include "core/numbertext.h"
#include "core/session.h"
#include "report/labreport.h"
#include "scenario/run.h"
#include "teaching/challenge.h"

namespace pidmodel {
namespace {

// One answer's row: who, which file, and the verdict or why there is none.
struct ClassRow {
    std::string student;
    std::string file;
    std::optional<ChallengeReport> report;
    ChallengeAnswer answer;  ///< what was graded
    std::string refused;     ///< why the file was not graded; empty when it was
};

// The answer files `paths` name: each file, and each *.json of each folder, sorted.
std::vector<std::string> AnswerFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        const QFileInfo info(QString::fromStdString(path));
        if (!info.isDir()) {
            files.push_back(path);
            continue;
        }
        const QDir folder(info.filePath());
        for (const QString& name : folder.entryList({"*.json"}, QDir::Files, QDir::Name)) {
            files.push_back(folder.filePath(name).toStdString());
        }
    }
    return files;
}

ClassRow GradeOne(const Scenario& challenge, const std::string& file)
{
    ClassRow row;
    row.file = file;
    std::ostringstream said;
    if (const auto bad = NonUtf8Argument({file})) {
        row.refused = *bad;
        return row;
    }
    const auto saved = ReadFile(file, said);
    if (!saved) {
        row.refused = said.str();
    } else if (const auto refused = RefusedAnswer(file, *saved, challenge)) {
        row.refused = *refused;
    } else {
        row.student = saved->answer ? saved->answer->student : std::string();
        row.answer = AnswerOf(challenge, *saved);
        row.report = CheckChallenge(challenge, row.answer);
    }
    while (!row.refused.empty() && row.refused.back() == '\n') {
        row.refused.pop_back();
    }
    const std::string prefix = std::string(kProgram) + ": ";
    if (row.refused.rfind(prefix, 0) == 0) {
        row.refused.erase(0, prefix.size());
    }
    return row;
}

// A CSV field as RFC 4180 writes it, and one a spreadsheet never runs as a
// formula: quoted where it holds a comma, a quote or a line break, or begins
// with =, +, - or @ (a leading quote mark keeps such a text a text).
std::string CsvCell(const std::string& text)
{
    const bool formula =
        !text.empty() && std::string_view("=+-@").find(text[0]) != std::string_view::npos;
    const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string::npos;
    if (!quoted) {
        return text;
    }
    // Appended, not summed: GCC 12 warns falsely on sums of strings at -O3.
    std::string cell(1, '"');
    if (formula) {
        cell += '\'';
    }
    for (const char c : text) {
        cell += c;
        if (c == '"') {
            cell += '"';
        }
    }
    cell += '"';
    return cell;
}

std::string FigureCell(const std::optional<double>& value)
{
    return value ? ExactText(*value) : std::string();
}

// The table: a header, then a row an answer, by student, then file.
std::string ClassCsv(const Challenge& challenge, std::vector<ClassRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const ClassRow& a, const ClassRow& b) {
        return std::tie(a.student, a.file) < std::tie(b.student, b.file);
    });
    const std::vector<Goal> goals = JudgedGoals(challenge.goals, std::nullopt);
    std::ostringstream csv;
    csv << "student,file,passed,graded,refused";
    for (const Goal& goal : goals) {
        std::string key = goal.key;
        if (goal.implied) {
            key.insert(0, "reachesTarget_");
        }
        csv << ',' << CsvCell(key) << ',' << CsvCell(key + "_met");
    }
    csv << "\r\n";
    for (const ClassRow& row : rows) {
        const bool graded = row.report && row.report->Graded();
        const bool passed = row.report && row.report->Verdict() == ChallengeVerdict::Passed;
        csv << CsvCell(row.student) << ',' << CsvCell(row.file) << ',' << (passed ? "yes" : "no")
            << ',' << (graded ? "yes" : "no") << ','
            << CsvCell(row.report ? row.report->notGraded : row.refused);
        for (std::size_t i = 0; i < goals.size(); ++i) {
            const GoalResult* result =
                row.report && i < row.report->goals.size() ? &row.report->goals[i] : nullptr;
            csv << ',' << (result ? FigureCell(result->value) : std::string()) << ','
                << (result ? (result->met ? "yes" : "no") : "");
        }
        csv << "\r\n";
    }
    return csv.str();
}

// `name` as a file name: letters, digits, blanks, '-' and '_' kept, the rest
// '_'; "answer" where nothing is left.
QString SafeName(const std::string& name)
{
    QString safe;
    for (const QChar c : QString::fromStdString(name).trimmed()) {
        safe += c.isLetterOrNumber() || c == ' ' || c == '-' || c == '_' ? c : QChar('_');
    }
    return safe.isEmpty() || safe.startsWith('-') ? "answer" + safe : safe;
}

// Each graded answer's lab report, its run made again as --report makes it,
// in `folder`: named by the student, made unique where two share a name.
bool WriteFeedback(const Scenario& challenge, const std::vector<ClassRow>& rows,
                   const std::string& folder, std::ostream& err)
{
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        err << kProgram << ": --out " << folder << ": cannot make the folder\n";
        return false;
    }
    const auto fonts = FontsForReports();
    std::set<QString> taken;
    for (const ClassRow& row : rows) {
        if (!row.report) {
            continue;
        }
        Session session;
        const RunResult run = RunScenarioIn(session, ChallengeExperiment(challenge, row.answer),
                                            {std::nullopt, ChallengeSeconds(challenge)}, nullptr);
        ActivityRecord activity;
        activity.source = QFileInfo(QString::fromStdString(row.file)).fileName();
        activity.scenario = challenge;
        activity.answer = row.answer;
        activity.check = GradeRun(challenge, row.answer, session, run);
        LabReport report = ActivityReport(session, activity, run.metrics, run.disturbance);
        report.font = QGuiApplication::font();
        const QString base =
            SafeName(row.student.empty() ? QFileInfo(activity.source).baseName().toStdString()
                                         : row.student);
        QString name = base;
        for (int n = 2; taken.contains(name); ++n) {
            name = QString("%1 (%2)").arg(base).arg(n);
        }
        taken.insert(name);
        const std::string path =
            QDir(QString::fromStdString(folder)).filePath(name + ".html").toStdString();
        if (!WriteFile(path, ReportHtml(report).toUtf8().toStdString(), err)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int PrintGrade(const Request& options, std::ostream& out, std::ostream& err)
{
    const auto challenge = ReadChallengeFile(*options.grade, err);
    if (!challenge) {
        return kExitUsage;
    }
    const std::vector<std::string> files = AnswerFiles(options.gradeAnswers);
    std::vector<ClassRow> rows(files.size());
    tbb::parallel_for(std::size_t{0}, files.size(),
                      [&](std::size_t i) { rows[i] = GradeOne(*challenge, files[i]); });
    const bool refused = std::any_of(rows.begin(), rows.end(),
                                     [](const ClassRow& row) { return !row.refused.empty(); });
    std::sort(rows.begin(), rows.end(), [](const ClassRow& a, const ClassRow& b) {
        return std::tie(a.student, a.file) < std::tie(b.student, b.file);
    });
    if (options.out && !WriteFeedback(*challenge, rows, *options.out, err)) {
        return kExitUsage;
    }
    const std::string csv = ClassCsv(*challenge->challenge, std::move(rows));
    if (options.csv) {
        if (!WriteFile(*options.csv, csv, err)) {
            return kExitUsage;
        }
    } else {
        out << csv;
    }
    return refused ? kExitFault : kExitDone;
}

}  // namespace pidmodel
