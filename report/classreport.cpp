/*
 * Turns the graded answers of a class into finished text: a CSV table, an HTML summary with inline
 * SVG histograms, and a feedback page for one answer. The table and the summary both take their
 * goals from JudgedGoals and find an answer's result by position, so a report's goals must keep
 * that same order. The summary gathers and sorts one goal's values, then hands them on to the
 * figures and the histogram. Feedback makes the answer's run again in a new session instead of
 * reading the stored report.
 */
#include "report/classreport.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <sstream>

#include "activity/activity.h"
#include "core/numbertext.h"
#include "core/session.h"
#include "report/labreport.h"
#include "scenario/run.h"

namespace pidmodel {
namespace {

// An undefined figure gives an empty cell, so it cannot be mistaken for a measured zero.
std::string FigureCell(const std::optional<double>& value)
{
    return value ? ExactText(*value) : std::string();
}

// The tests run left to right, so the report is read only once it is known to exist, and its
// metrics only where they are set.
std::string PeakVoltageCell(const ClassAnswer& answer)
{
    return answer.report && answer.report->Graded() && answer.report->metrics
               ? ExactText(answer.report->metrics->peakVoltage)
               : std::string();
}

// The median of `sorted` values: the middle one, or the mean of the middle two.
double Median(const std::vector<double>& sorted)
{
    // `sorted` must not be empty, or `half - 1` would wrap round; SpreadHtml returns before that
    // case. Five values give index 2, four give the mean of indices 1 and 2.
    const std::size_t half = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[half] : 0.5 * (sorted[half - 1] + sorted[half]);
}

QString Escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

// The values of judged goal `g` over the class, those defined, sorted.
std::vector<double> ClassValues(const std::vector<ClassAnswer>& answers, std::size_t g)
{
    std::vector<double> values;
    for (const ClassAnswer& answer : answers) {
        // A report may hold fewer goals than the challenge, so the index is checked first.
        // Undefined values are left out, which is why the count shown can be smaller than the
        // class.
        if (answer.report && g < answer.report->goals.size() && answer.report->goals[g].value) {
            values.push_back(*answer.report->goals[g].value);
        }
    }
    // SpreadHtml takes the first and last as minimum and maximum, and Median needs the order too.
    std::sort(values.begin(), values.end());
    return values;
}

// A histogram of sorted `values` in ten bins over the span of the values
// and `limit`, as SVG: each bar with its count above it, the span's ends
// below, and the limit marked by a red line with its value, each value as
// `shown` writes it.
QString HistogramSvg(const std::vector<double>& values, double limit,
                     const std::function<std::string(double)>& shown)
{
    constexpr int kBins = 10;
    constexpr int kWidth = 400;
    constexpr int kBars = 120;  // the bars' height; the counts and the scale take the rest
    constexpr int kTop = 16;
    constexpr int kHeight = kTop + kBars + 20;
    // Taking the limit into the span keeps the red line inside the picture even when every value
    // lies on one side of it. `values` must not be empty.
    const double low = std::min(values.front(), limit);
    const double high = std::max(values.back(), limit);
    // Where all values equal the limit the span is zero; the share is then 0 instead of a division
    // by zero.
    const auto share = [&](double v) { return high > low ? (v - low) / (high - low) : 0.0; };
    std::array<int, kBins> counts{};
    for (const double v : values) {
        // With a span of 0 to 2, the value 0.5 has share 0.25 and falls in bin 2. The highest
        // value has share 1 and would give bin 10, so the clamp puts it in the last bin, 9.
        ++counts[std::size_t(std::clamp(int(share(v) * kBins), 0, kBins - 1))];
    }
    const int most = *std::max_element(counts.begin(), counts.end());
    const auto text = [&](double v) { return QString::fromStdString(shown(v)); };
    QString svg = QString(
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                      "font-family=\"sans-serif\" font-size=\"11\" role=\"img\">")
                      .arg(kWidth)
                      .arg(kHeight);
    for (int b = 0; b < kBins; ++b) {
        const int count = counts[std::size_t(b)];
        // The fullest bin gets the whole 120 px and the others their part in whole pixels: 3
        // values against a most of 4 give 90.
        const int bar = most > 0 ? count * kBars / most : 0;
        // Bins are 40 px apart and bars 38 px wide, leaving a pixel free on either side: bin 3
        // starts at 121.
        const int x = b * kWidth / kBins + 1;
        svg += QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#4070c0\"/>")
                   .arg(x)
                   .arg(kTop + kBars - bar)
                   .arg(kWidth / kBins - 2)
                   .arg(bar);
        if (count > 0) {
            // The count is centred 19 px into the 38 px bar and sits 3 px above it; `kTop` leaves
            // room for it over the tallest bar.
            svg += QString("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\">%3</text>")
                       .arg(x + kWidth / kBins / 2 - 1)
                       .arg(kTop + kBars - bar - 3)
                       .arg(count);
        }
    }
    const double at = share(limit) * kWidth;
    // Each arg() fills the lowest marker still left, at all its places, so the calls must follow
    // the markers' numbers. Right of the middle the limit's label ends at the line instead of
    // starting there, so that it does not run off the right edge.
    return svg + QString(
                     "<line x1=\"%1\" y1=\"0\" x2=\"%1\" y2=\"%2\" stroke=\"#c03020\" "
                     "stroke-width=\"2\"/><text x=\"%1\" y=\"%3\" fill=\"#c03020\" "
                     "text-anchor=\"%4\">limit %5</text>"
                     "<text x=\"0\" y=\"%3\">%6</text><text x=\"%7\" y=\"%3\" "
                     "text-anchor=\"end\">%8</text></svg>\n")
                     .arg(at, 0, 'f', 1)
                     .arg(kTop + kBars)
                     .arg(kHeight - 4)
                     .arg(at > kWidth / 2 ? "end" : "start")
                     .arg(text(limit), text(low))
                     .arg(kWidth)
                     .arg(text(high));
}

// Judged goal `g` as the answers were graded by it: the implied goal's limit
// is the step's band, known once a run is measured; `unmeasured` where none was.
Goal GradedGoal(const std::vector<ClassAnswer>& answers, std::size_t g, const Goal& unmeasured)
{
    // The first graded answer that has this goal speaks for the whole class.
    for (const ClassAnswer& answer : answers) {
        if (answer.report && answer.report->Graded() && g < answer.report->goals.size()) {
            return answer.report->goals[g].goal;
        }
    }
    return unmeasured;
}

// One goal's spread over the class: its heading, the figures and the histogram.
QString SpreadHtml(const Goal& goal, const std::vector<double>& values)
{
    QString html = "<h2>" + Escaped(GoalColumn(goal)) + "</h2>\n";
    // Guards everything below: the first and last value, Median and HistogramSvg all need at least
    // one value.
    if (values.empty()) {
        return html + "<p>No answer has this figure.</p>\n";
    }
    const auto text = [&](double v) {
        return QString::fromStdString(ValueBesideLimit(v, goal.limit));
    };
    return html +
           QString("<p>minimum %1, median %2, maximum %3 (limit %4, %5 answers)</p>\n")
               .arg(text(values.front()), text(Median(values)), text(values.back()),
                    text(goal.limit))
               .arg(values.size()) +
           HistogramSvg(values, goal.limit,
                        [&](double v) { return ValueBesideLimit(v, goal.limit); });
}

QString ClassTableHtml(const std::vector<ClassAnswer>& answers)
{
    QString html =
        "<h2>The class</h2>\n<table border=\"1\"><tr><th>student</th><th>file</th>"
        "<th>passed</th><th>refused</th></tr>\n";
    // Refused answers get a row as well, with their reason in the last column.
    for (const ClassAnswer& answer : answers) {
        html += "<tr><td>" + Escaped(answer.student) + "</td><td>" + Escaped(answer.file) +
                "</td><td>" + (answer.Passed() ? "yes" : "no") + "</td><td>" +
                Escaped(answer.Reason()) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

}  // namespace

// An implied goal with key `speed` becomes `reachesTarget_speed`, which keeps it apart from a goal
// set on `speed` itself. The gradebook stores these names, so a change here would no longer match
// the keys in books already kept.
std::string GoalColumn(const Goal& goal)
{
    std::string key = goal.key;
    if (goal.implied) {
        key.insert(0, "reachesTarget_");
    }
    return key;
}

std::string ClassNotes(const ClassAnswer& answer)
{
    if (!answer.report || !answer.report->Graded()) {
        return {};
    }
    std::string notes;
    for (const std::string& remark : ReportRemarks(*answer.report)) {
        if (!notes.empty()) {
            notes += "; ";
        }
        notes += remark;
    }
    return notes;
}

std::string CsvCell(const std::string& text)
{
    // Only the first character decides whether a spreadsheet would take the text as a formula.
    // `=1+1` becomes `"'=1+1"`, while `a=1` stays as it is.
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
    // A quote inside a quoted field is written twice: `5" disc` becomes `"5"" disc"`.
    for (const char c : text) {
        cell += c;
        if (c == '"') {
            cell += '"';
        }
    }
    cell += '"';
    return cell;
}

std::string ClassCsv(const Challenge& challenge, const std::vector<ClassAnswer>& answers)
{
    // Only the goals' keys and their order are used here, so the columns do not depend on any
    // answer.
    const std::vector<Goal> goals = JudgedGoals(challenge.goals, std::nullopt);
    std::ostringstream csv;
    csv << "student,file,passed,graded,refused";
    for (const Goal& goal : goals) {
        csv << ',' << CsvCell(GoalColumn(goal)) << ',' << CsvCell(GoalColumn(goal) + "_met");
    }
    csv << ",peakVoltage_V,notes\r\n";
    for (const ClassAnswer& answer : answers) {
        const bool graded = answer.report && answer.report->Graded();
        csv << CsvCell(answer.student) << ',' << CsvCell(answer.file) << ','
            << (answer.Passed() ? "yes" : "no") << ',' << (graded ? "yes" : "no") << ','
            << CsvCell(answer.Reason());
        // The loop runs over the challenge's goals, not the answer's, so a refused answer still
        // fills its two cells a goal with blanks and later columns stay in line.
        for (std::size_t i = 0; i < goals.size(); ++i) {
            const GoalResult* result =
                graded && i < answer.report->goals.size() ? &answer.report->goals[i] : nullptr;
            // Figures go out without CsvCell, which would put a ' before a negative number and
            // turn it into text. The met cell is blank, not "no", where there is no result.
            csv << ',' << (result ? FigureCell(result->value) : std::string()) << ','
                << (result ? (result->met ? "yes" : "no") : "");
        }
        csv << ',' << PeakVoltageCell(answer) << ',' << CsvCell(ClassNotes(answer)) << "\r\n";
    }
    return csv.str();
}

QString ClassSummaryHtml(const Challenge& challenge, const std::vector<ClassAnswer>& answers)
{
    const auto passed = std::count_if(answers.begin(), answers.end(),
                                      [](const ClassAnswer& answer) { return answer.Passed(); });
    // arg() is applied to the count's sentence alone, before the joining, so a title that holds
    // `%1` is left as it is.
    QString html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                   Escaped(challenge.title) + ": the class</title></head><body>\n<h1>" +
                   Escaped(challenge.title) + "</h1>\n" +
                   QString("<p>%1 of %2 answers pass.</p>\n").arg(passed).arg(answers.size());
    const std::vector<Goal> goals = JudgedGoals(challenge.goals, std::nullopt);
    for (std::size_t g = 0; g < goals.size(); ++g) {
        // The same `g` picks the goal and its values, so heading, limit and figures belong
        // together.
        html += SpreadHtml(GradedGoal(answers, g, goals[g]), ClassValues(answers, g));
    }
    return html + ClassTableHtml(answers) + "</body></html>\n";
}

QString SafeFileName(const std::string& name)
{
    QString safe;
    // Letters of any script are kept, while dots and slashes become '_': ` a/b.c ` gives `a_b_c`.
    // An empty name gives `answer`, and `-x` gives `answer-x`.
    for (const QChar c : QString::fromStdString(name).trimmed()) {
        safe += c.isLetterOrNumber() || c == ' ' || c == '-' || c == '_' ? c : QChar('_');
    }
    return safe.isEmpty() || safe.startsWith('-') ? "answer" + safe : safe;
}

std::vector<QString> FeedbackNames(const std::vector<ClassAnswer>& answers)
{
    // One entry an answer, at the same index; those skipped below stay empty.
    std::vector<QString> names(answers.size());
    // The summary's name is taken from the start, so a student called `class-summary` gets
    // `class-summary (2)` and does not overwrite it.
    std::set<QString> taken = {kClassSummaryName};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (!answers[i].report) {
            continue;
        }
        const QString base = SafeFileName(
            answers[i].student.empty()
                ? QFileInfo(QString::fromStdString(answers[i].file)).baseName().toStdString()
                : answers[i].student);
        QString name = base;
        // Three students called Ada get `Ada`, `Ada (2)` and `Ada (3)`, in the order of the
        // answers. SafeFileName lets no bracket through, so a numbered name cannot equal another
        // student's plain one.
        for (int n = 2; taken.contains(name); ++n) {
            name = QString("%1 (%2)").arg(base).arg(n);
        }
        taken.insert(name);
        names[i] = name;
    }
    return names;
}

QString FeedbackHtml(const Scenario& challenge, const ClassAnswer& answer, const QFont& font)
{
    Session session;
    // The run comes first: both the grading and the report below read the session after it, along
    // with its result.
    const RunResult run = RunChallenge(session, challenge, answer.answer);
    ActivityRecord activity;
    // Only the file's name goes into the report, without the folders of the grading machine.
    activity.source = QFileInfo(QString::fromStdString(answer.file)).fileName();
    activity.scenario = challenge;
    activity.answer = answer.answer;
    activity.check = GradeRun(challenge, answer.answer, session, run);
    LabReport report = ActivityReport(session, activity, run.metrics, run.disturbance);
    report.font = font;
    return ReportHtml(report);
}

}  // namespace pidmodel
