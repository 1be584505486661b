// --grade: a class's answers to one challenge, each graded as --check grades
// it, in parallel, into one table: CSV as RFC 4180 describes, a row a file.
// oneTBB before Qt, whose `emit` macro its headers would read otherwise.
#include <tbb/parallel_for.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <array>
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
    if (const auto bad = NonUtf8Argument({file})) {
        row.refused = *bad;
        return row;
    }
    const ScenarioRead saved = ReadScenarioFile(QString::fromStdString(file));
    if (!saved.scenario) {
        row.refused = saved.error.toStdString();
    } else if (const auto refused = RefusedAnswer(file, *saved.scenario, challenge)) {
        row.refused = *refused;
    } else {
        row.student = saved.scenario->answer ? saved.scenario->answer->student : std::string();
        row.answer = AnswerOf(challenge, *saved.scenario);
        row.report = CheckChallenge(challenge, row.answer);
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

// The table: a header, then a row an answer, in the order `rows` come.
std::string ClassCsv(const Challenge& challenge, const std::vector<ClassRow>& rows)
{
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

// The class summary's file in --out's folder, .html.
const QString kSummaryName = "class-summary";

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

// The median of `sorted` values: the middle one, or the mean of the middle two.
double Median(const std::vector<double>& sorted)
{
    const std::size_t half = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[half] : 0.5 * (sorted[half - 1] + sorted[half]);
}

// The class summary as one HTML page: the pass count, then for each
// goal's figure its spread over the class (minimum, median, maximum) and a
// histogram as SVG with the limit marked, then the table.
QString ClassSummaryHtml(const Challenge& challenge, const std::vector<ClassRow>& rows)
{
    const auto text = [](const std::string& s) {
        return QString::fromStdString(s).toHtmlEscaped();
    };
    const auto passed = std::count_if(rows.begin(), rows.end(), [](const ClassRow& row) {
        return row.report && row.report->Verdict() == ChallengeVerdict::Passed;
    });
    QString html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                   text(challenge.title) + ": the class</title></head><body>\n<h1>" +
                   text(challenge.title) + "</h1>\n" +
                   QString("<p>%1 of %2 answers pass.</p>\n").arg(passed).arg(rows.size());
    const std::vector<Goal> goals = JudgedGoals(challenge.goals, std::nullopt);
    for (std::size_t g = 0; g < goals.size(); ++g) {
        std::vector<double> values;
        for (const ClassRow& row : rows) {
            if (row.report && g < row.report->goals.size() && row.report->goals[g].value) {
                values.push_back(*row.report->goals[g].value);
            }
        }
        html += "<h2>" + text(goals[g].key) + "</h2>\n";
        if (values.empty()) {
            html += "<p>No answer has this figure.</p>\n";
            continue;
        }
        std::sort(values.begin(), values.end());
        const double low = std::min(values.front(), goals[g].limit);
        const double high = std::max(values.back(), goals[g].limit);
        constexpr int kBins = 10;
        constexpr int kWidth = 400;
        constexpr int kHeight = 120;
        std::array<int, kBins> counts{};
        for (const double v : values) {
            const double share = high > low ? (v - low) / (high - low) : 0.0;
            ++counts[std::size_t(std::clamp(int(share * kBins), 0, kBins - 1))];
        }
        const int most = *std::max_element(counts.begin(), counts.end());
        html += QString("<p>minimum %1, median %2, maximum %3 (limit %4)</p>\n")
                    .arg(QString::fromStdString(ExactText(values.front())),
                         QString::fromStdString(ExactText(Median(values))),
                         QString::fromStdString(ExactText(values.back())),
                         QString::fromStdString(ExactText(goals[g].limit)));
        html += QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">")
                    .arg(kWidth)
                    .arg(kHeight);
        for (int b = 0; b < kBins; ++b) {
            const int bar = most > 0 ? counts[std::size_t(b)] * (kHeight - 10) / most : 0;
            html += QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#4070c0\"/>")
                        .arg(b * kWidth / kBins + 1)
                        .arg(kHeight - bar)
                        .arg(kWidth / kBins - 2)
                        .arg(bar);
        }
        const double at = high > low ? (goals[g].limit - low) / (high - low) * kWidth : 0.0;
        html += QString(
                    "<line x1=\"%1\" y1=\"0\" x2=\"%1\" y2=\"%2\" stroke=\"#c03020\" "
                    "stroke-width=\"2\"/></svg>\n")
                    .arg(at, 0, 'f', 1)
                    .arg(kHeight);
    }
    html +=
        "<h2>The class</h2>\n<table border=\"1\"><tr><th>student</th><th>file</th>"
        "<th>passed</th><th>refused</th></tr>\n";
    for (const ClassRow& row : rows) {
        const bool pass = row.report && row.report->Verdict() == ChallengeVerdict::Passed;
        html += "<tr><td>" + text(row.student) + "</td><td>" + text(row.file) + "</td><td>" +
                (pass ? "yes" : "no") + "</td><td>" +
                text(row.report ? row.report->notGraded : row.refused) + "</td></tr>\n";
    }
    return html + "</table>\n</body></html>\n";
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
    std::set<QString> taken = {kSummaryName};  // the class summary's own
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
    if (options.out) {
        if (!WriteFeedback(*challenge, rows, *options.out, err)) {
            return kExitUsage;
        }
        const std::string summary = QDir(QString::fromStdString(*options.out))
                                        .filePath(kSummaryName + ".html")
                                        .toStdString();
        if (!WriteFile(summary,
                       ClassSummaryHtml(*challenge->challenge, rows).toUtf8().toStdString(), err)) {
            return kExitUsage;
        }
    }
    const std::string csv = ClassCsv(*challenge->challenge, rows);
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
