/*
 * Renders one lab session as a single HTML page, with its style and trend drawing inline.
 * ActivityReport gathers what the page needs into a LabReport: the step and disturbance figures,
 * the challenge with its goal results, and the lesson. ReportHtml then joins the sections, built
 * by helpers that return finished HTML, and an absent challenge, lesson or disturbance yields an
 * empty string. The report holds a bare pointer to the session, which must still be alive and
 * unmoved when the page is rendered. Text is escaped where it enters the markup, and figures are
 * written twice, rounded for a reader and exact for a program.
 */
#include "report/labreport.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "analysis/frequency.h"
#include "analysis/poles.h"
#include "core/change.h"
#include "core/numbertext.h"
#include "display/glossary.h"
#include "display/qtext.h"
#include "display/runcomparison.h"
#include "display/svgimage.h"
#include "display/trendchart.h"

namespace pidmodel {
namespace {

// The stylesheet stretches the drawing to the figure's width with automatic height, so on the page
// these two fix its proportions, 8 to 5, more than its size.
constexpr int kChartWidth = 960;
constexpr int kChartHeight = 600;

// A text of the core's, escaped for the page.
QString Text(std::string_view text)
{
    // Double quotes are escaped along with angle brackets and ampersands, so the result also fits
    // inside a double-quoted attribute, as FigureCell needs for its key.
    return ToQString(text).toHtmlEscaped();
}

// Four significant digits, with every hyphen turned into a true minus sign, the exponent's
// included: 12345.6 becomes 1.235e+04, and -0.00001234 gets a minus both in front and in its
// exponent. Programs cannot be counted on to parse that, which is why FigureCell writes ExactText
// beside it.
QString Number(double value)
{
    return QString::number(value, 'g', 4).replace('-', QChar(0x2212));
}

// A cell with its figure for a reader and its exact value for a program.
QString FigureCell(std::string_view key, const std::optional<double>& value, std::string_view unit)
{
    // A figure that could not be measured stays in the table as a dash, with "null" for a program,
    // so it cannot be mistaken for a zero.
    if (!value) {
        return QString("<td data-key=\"%1\" data-value=\"null\">\u2014</td>").arg(Text(key));
    }
    // The four texts go in through one call of arg, which fills all the places in a single pass.
    // With chained calls, a percent sign followed by a digit in an earlier text could be taken for
    // a place still to fill.
    return QString("<td data-key=\"%1\" data-value=\"%2\">%3%4</td>")
        .arg(Text(key), QString::fromStdString(ExactText(*value)), Number(*value),
             unit.empty() ? QString() : "&nbsp;" + Text(unit));
}

// Both parts are inserted as HTML, since values carry entities such as &nbsp;. Plain text from
// elsewhere has to be escaped by the caller first.
QString Row(const QString& name, const QString& value)
{
    return "<tr><th>" + name + "</th><td>" + value + "</td></tr>\n";
}

// Embedded in the page's head so that the saved page needs no second file. The class names are
// shared with the sections below: "met" and "unmet" colour verdicts, "meta" the side notes,
// "definition" the glossary column. Renaming one here means renaming it there.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", sans-serif; max-width: 60rem;
       margin: 2rem auto; padding: 0 1rem; color: #202020; line-height: 1.4; }
h1 { font-size: 1.6rem; margin-bottom: 0.2rem; }
h2 { font-size: 1.2rem; border-bottom: 1px solid #c0c0c0; margin-top: 2rem; }
table { border-collapse: collapse; margin: 0.5rem 0; }
th, td { border: 1px solid #d0d0d0; padding: 0.25rem 0.6rem; text-align: left;
         vertical-align: top; }
th { background: #f0f0f0; font-weight: 600; }
td.definition { color: #505050; font-size: 0.9rem; }
.met { color: #207020; } .unmet { color: #b02020; }
.meta { color: #606060; }
figure { margin: 1rem 0; } figure svg { width: 100%; height: auto; border: 1px solid #d0d0d0; }
@media print { body { margin: 0; max-width: none; } h2 { break-after: avoid; }
               figure, table { break-inside: avoid; } }
)";

// Returns with its table still open: LoopRows adds the loop options to the same table and closes
// it, so the two must be called one after the other with nothing in between.
QString MotorSection(const Simulation& simulation, bool hidden)
{
    QString html = QString(
                       "<h2>Setup</h2>\n<p>The setup in force at the end of the run, at "
                       "%1&nbsp;s of model time; the trend's markers show every change before "
                       "it.</p>\n<table>\n")
                       .arg(Number(simulation.Time()));
    const Setup setup = SetupOf(simulation);
    // One row stands in for all the motor's figures, because any of them would give away what the
    // challenge asks the student to find out. Loads, mode, gains and setpoint are still listed.
    if (hidden) {
        html += Row("Motor", "hidden by the challenge");
    } else {
        // Each entry carries a pointer to its member, so a motor figure added to that list appears
        // here without a change to this loop.
        for (const MotorField& field : MotorFields()) {
            html += Row(Text(field.label),
                        Number(setup.motor.*field.property) + "&nbsp;" + Text(field.unit));
        }
    }
    html +=
        Row("Loads", QString("spring %1, gravity %2")
                         .arg(setup.springLoad ? "on" : "off", setup.gravityLoad ? "on" : "off"));
    html += Row("Control",
                setup.mode == ControlMode::Feedback ? "feedback (PID)" : "on/off (motor switch)");
    html += Row("Gains",
                QString("Kp %1, Ki %2, Kd %3")
                    .arg(Number(setup.gains[0]), Number(setup.gains[1]), Number(setup.gains[2])));
    html += Row("Setpoint", Number(simulation.State().Setpoint) + "&nbsp;rad");
    return html;
}

// Each loop option by its name as Loop Options shows it, off or its value
// with the unit.
QString LoopRows(const Simulation& simulation, bool hidden)
{
    QString html;
    // With the motor hidden, a limit equal to its DC voltage would reveal that figure as a number.
    // The row then names the limit in words instead.
    const bool limitUnnamed = hidden && LimitIsDcVoltage(simulation);
    const LoopOptions& o = simulation.Options();
    // Called once for each loop option, with a pointer to its member. The member's type picks the
    // branch at compile time, and the branches not picked are discarded, which lets each one use
    // operations that the other types lack.
    VisitLoopFields([&](const char*, const char* name, auto option, auto,
                        const NumberRange* range) {
        const auto& value = o.*option;
        using Value = std::decay_t<decltype(value)>;
        // An option may come without a range, or with a range whose unit is empty; both give an
        // empty text, so the value stands alone without a trailing space.
        const QString unit = range != nullptr && *range->unit != '\0'
                                 ? "&nbsp;" + QString::fromUtf8(range->unit).toHtmlEscaped()
                                 : QString();
        QString shown;
        if constexpr (std::is_same_v<Value, std::optional<float>>) {
            shown = value ? Number(*value) + unit : QString("off");
            // This comparison has to stay within the optional-float branch: pointers to members of
            // different types cannot be compared, so it would not compile for the other options.
            if (limitUnnamed && option == &LoopOptions::voltageLimit) {
                shown = "the motor's DC voltage";
            }
        } else if constexpr (std::is_same_v<Value, std::optional<SensorNoise>>) {
            shown = value
                        ? QString("%1%2, seed %3").arg(Number(value->sigma), unit).arg(value->seed)
                        : QString("off");
        } else if constexpr (std::is_same_v<Value, AntiWindup>) {
            // The enumerator's number is the index into the table of texts, here and for the
            // derivative source below, so each table must follow the order of its enum.
            shown = kAntiWindupTexts[static_cast<int>(value)];
        } else if constexpr (std::is_same_v<Value, DerivativeSource>) {
            shown = kDerivativeNames[static_cast<int>(value)];
        } else if constexpr (std::is_same_v<Value, bool>) {
            shown = value ? "on" : "off";
        } else if constexpr (std::is_same_v<Value, int>) {
            // A whole number counts ticks, so its length in seconds is shown as well: with a tick
            // of 0.002 s, a value of 5 is followed by "= 0.01 s".
            shown = QString("%1%2 = %3&nbsp;s")
                        .arg(value)
                        .arg(unit)
                        .arg(Number(value * double{simulation.State().IntegrationTime}));
        } else {
            // The fallback for the remaining types, which must convert to double. A new option
            // type that does not will fail to compile here and needs a branch of its own.
            shown = Number(value) + unit;
        }
        html += Row(QString::fromUtf8(name).toHtmlEscaped(), shown);
    });
    // Closes the table that MotorSection opened.
    return html + "</table>\n";
}

QString TrendSection(const LabReport& report)
{
    const Session& session = *report.session;
    TrendChart chart(session.recorder());
    // The whole recording: from its first sample to its last, a tick more.
    const TrendRecorder& recorder = session.recorder();
    const double tick = session.simulation().State().IntegrationTime;
    // The size is tested first because the last index, size() - 1, does not exist for an empty
    // recording. Samples from 0 to 10 s with a tick of 0.01 s give 10.01 s, and a single sample
    // gives one tick, so the span is not zero wide.
    chart.SetSpan(recorder.size() > 0
                      ? std::max(tick, recorder[recorder.size() - 1].time - recorder[0].time + tick)
                      : TrendChart::kDefaultSpan);
    chart.SetMetrics(report.step);
    if (report.challenge) {
        chart.SetEnvelope(EnvelopeOf(report.challenge->goals));
    }
    chart.SetGhosts(GhostRuns(session.ghosts()));
    const LoopOptions& options = session.simulation().Options();
    // The last argument repeats the test behind limitUnnamed in LoopRows. Change both together, or
    // the chart and the setup table may treat the hidden voltage differently.
    chart.SetLoopView(
        options.MeasuresOtherThanTheAngle(), options.voltageLimit,
        report.challenge && report.challenge->hideMotor && LimitIsDcVoltage(session.simulation()));
    QString svg = QString::fromUtf8(
        SvgImage(QSize(kChartWidth, kChartHeight), report.font, "Trend",
                 [&](QPainter& painter, const QRect& area) { chart.Paint(painter, area); }));
    // If no such tag were found, indexOf would give -1 and mid would return the text unchanged.
    svg = svg.mid(svg.indexOf("<svg"));  // inline: no XML declaration
    // The drawing is joined with + and not passed through arg, so percent signs inside it or in
    // the caption cannot be read as places to fill.
    return "<h2>Trend</h2>\n<figure>" + svg +
           "<figcaption class=\"meta\">Setpoint and angle (rad) above, the applied voltage "
           "(V) below, against model time; the latest step's 10 % and 90 % points, peak and "
           "\u00B12 % band marked" +
           (report.challenge ? QString("; the regions the challenge's goals forbid shaded, and the "
                                       "curve drawn in red where it enters one")
                             : QString()) +
           ".</figcaption></figure>\n";
}

// The glossary's definition of a figure, where it has one.
QString Definition(std::string_view name)
{
    // Whole terms are compared without regard to case, and the first match wins. A figure missing
    // from the glossary leaves its definition cell empty. The meaning comes back escaped, ready
    // for the page.
    QString lower = Text(name).toLower();
    for (const GlossaryEntry& entry : Glossary()) {
        if (ToQString(entry.term).toLower() == lower) {
            return Text(entry.meaning);
        }
    }
    return {};
}

QString StepSection(const LabReport& report)
{
    QString html = "<h2>The latest step</h2>\n";
    // Unlike a missing disturbance, a missing step is stated in words, so the heading stays.
    if (!report.step) {
        return html + "<p>No setpoint step was measured.</p>\n";
    }
    // The order of the cases matters. A growing swing is tested first and hides any final value;
    // next comes an arm at rest, whose final value is the reference; otherwise the text warns that
    // the setpoint was the reference. The swing limits come from the constants, so the wording
    // follows them if they change.
    html += QString(
                "<p>Step information relative to the final value, as the usual tools define "
                "it: %1. Setpoint changes less than 0.5 s apart are one step.</p>\n")
                .arg(report.step->growing
                         ? QString("unstable: the swing grows, each of the last %1 half-swings "
                                   "at least %2 times the one before, so there is no overshoot "
                                   "or settling time")
                               .arg(kGrowingSwings)
                               .arg(kSwingGrowth)
                     : report.step->finalValue
                         ? QString("the arm came to rest, at %1&nbsp;rad")
                               .arg(Number(*report.step->finalValue))
                         : QString("the arm had not come to rest, so rise time and overshoot "
                                   "are measured against the setpoint and there is no "
                                   "settling time"));
    // The setup table shows the end of the run. Without this sentence, a reader would pair a step
    // measured before a later change with gains it did not run under.
    html += report.step->cutAt
                ? QString(
                      "<p>The step was measured under the setup in force when it was made, up "
                      "to the change at %1&nbsp;s that ended its measurement: the setup above, "
                      "at the end of the run, is not the one it ran under.</p>\n")
                      .arg(Number(*report.step->cutAt))
                : QString("<p>The step ran under the setup above, unchanged.</p>\n");
    html += "<table>\n<tr><th>Figure</th><th>Value</th><th>What it is</th></tr>\n";
    // The list supplies key, name, unit and reader for each row, so a new figure needs no change
    // here. A reader that finds no value gives a dash through FigureCell.
    for (const MetricField& field : MetricFields()) {
        html += "<tr><th>" + Text(field.name()) + "</th>" +
                FigureCell(field.key, field.read(*report.step), field.unit()) +
                "<td class=\"definition\">" + Definition(field.name()) + "</td></tr>\n";
    }
    // Written out by hand because FigureCell takes a number, while a program reading this row
    // should find true or false.
    const char* growing = report.step->growing ? "true" : "false";
    html += QString(
                "<tr><th>Swing grows</th><td data-key=\"%1\" data-value=\"%2\">%3</td>"
                "<td class=\"definition\">each of the last %4 half-swings of the error peaks "
                "at least %5 times as far as the one before: the loop is unstable</td></tr>\n")
                .arg(Text(kGrowingKey), growing, report.step->growing ? "yes" : "no")
                .arg(kGrowingSwings)
                .arg(kSwingGrowth);
    return html + "</table>\n";
}

QString DisturbanceSection(const LabReport& report)
{
    // No disturbance means no section at all, heading included.
    if (!report.disturbance) {
        return {};
    }
    const DisturbanceMetrics& d = *report.disturbance;
    QString html =
        QString(
            "<h2>The disturbance</h2>\n<p>At %1&nbsp;s, with the arm resting at "
            "%2&nbsp;rad. Recovery is the last entry back into the band of \u00B15&nbsp;%% "
            "of the disturbance's own peak deviation around that "
            "rest.</p>\n<table>\n<tr><th>Figure</th><th>Value</th><th>What it is</th></tr>\n")
            .arg(Number(d.at), Number(d.rest));
    for (const DisturbanceField& field : DisturbanceFields()) {
        html += "<tr><th>" + Text(field.name()) + "</th>" +
                FigureCell(field.key, field.read(d), field.unit()) + "<td class=\"definition\">" +
                Definition(field.name()) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

QString LoopSection(const Simulation& simulation)
{
    QString html =
        "<h2>Poles and margins</h2>\n<p>Of the setup in force at the end of the run.</p>\n";
    const auto poles = LoopPoles(simulation);
    // Without poles the section ends here, so the margins are not attempted either, and the reason
    // takes the place of both tables.
    if (!poles) {
        return html + "<p>The setup has no poles: " +
               QString::fromStdString(PolesMissingReason(simulation).value_or("")).toHtmlEscaped() +
               ".</p>\n";
    }
    html += QString(
                "<p>The sampled loop is %1. The linear view leaves out the sensor noise "
                "and the voltage limit.</p>\n")
                .arg(Text(StabilityName(StabilityOf(*poles))));
    html +=
        "<table>\n<tr><th>z</th><th>|z|</th><th>damping ratio</th><th>natural frequency"
        "</th></tr>\n";
    for (const Pole& pole : *poles) {
        // The sign of the imaginary part is printed apart from its size, hence the abs: a pole at
        // 0.9 - 0.1j would otherwise show two minus signs. A damping ratio that is not a number,
        // or a natural frequency that is not finite, becomes a dash.
        html += QString("<tr><td>%1 %2 %3j</td><td>%4</td><td>%5</td><td>%6</td></tr>\n")
                    .arg(Number(pole.z.real()), pole.z.imag() < 0 ? "\u2212" : "+",
                         Number(std::abs(pole.z.imag())), Number(pole.magnitude),
                         std::isnan(pole.damping) ? QString("\u2014") : Number(pole.damping),
                         std::isfinite(pole.naturalFrequency)
                             ? Number(pole.naturalFrequency) + "&nbsp;rad/s"
                             : QString("\u2014"));
    }
    html += "</table>\n";
    const auto margins = LoopMarginsOf(simulation);
    // A setup can have poles and yet no loop to break, so the margins are tested separately and
    // the pole table above is kept.
    if (!margins) {
        return html + "<p>No loop to break: " +
               QString::fromStdString(LoopGainMissingReason(simulation).value_or(""))
                   .toHtmlEscaped() +
               ".</p>\n";
    }
    html += "<table>\n";
    for (const MarginField& field : MarginFields()) {
        html += "<tr><th>" + Text(field.name()) + "</th>" +
                FigureCell(field.key, field.read(*margins), field.unit()) + "</tr>\n";
    }
    return html + "</table>\n";
}

// The kept runs beside the live one, as "Runs Side by Side" shows them.
QString ComparisonSection(const Session& session)
{
    const std::vector<ComparedRun> runs = CompareRuns(session);
    // The live run counts as one of these, so fewer than two leaves nothing to set beside it.
    if (runs.size() < 2) {
        return {};
    }
    QString html = "<h3>Side by side</h3>\n<table class=\"comparison\">\n<tr><th></th>";
    // The heading shows the short name and keeps the full label as a tooltip. Columns follow the
    // order of runs, and the cells below are fetched by the same index, so the vector must not be
    // reordered in between.
    for (const ComparedRun& run : runs) {
        html +=
            "<th title=\"" + run.label.toHtmlEscaped() + "\">" + run.name.toHtmlEscaped() + "</th>";
    }
    html += "</tr>\n";
    for (const ComparisonRow& row : ComparisonRows(runs)) {
        html += "<tr><th>" + row.title.toHtmlEscaped() + "</th>";
        for (std::size_t i = 0; i < runs.size(); ++i) {
            html += "<td>" + CellText(row, i).toHtmlEscaped() + "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

QString GhostSection(const Session& session)
{
    if (session.ghosts().All().empty()) {
        return {};
    }
    QString html = "<h2>Runs kept to compare</h2>\n<table>\n";
    // The same GhostRuns that TrendSection hands to the chart, so the coloured square beside a
    // label can be matched to its curve there.
    for (const GhostRun& run : GhostRuns(session.ghosts())) {
        html += QString("<tr><td><span style=\"color:%1\">\u25A0</span> %2</td></tr>\n")
                    .arg(run.colour.name(), run.label.toHtmlEscaped());
    }
    return html + "</table>\n" + ComparisonSection(session);
}

QString ChallengeSection(const LabReport& report)
{
    if (!report.challenge) {
        return {};
    }
    QString html =
        "<h2>Challenge: " + QString::fromStdString(report.challenge->title).toHtmlEscaped() +
        "</h2>\n<p>" + QString::fromStdString(report.challenge->task).toHtmlEscaped() + "</p>\n";
    // An ungraded run gets the reason in place of the goal table, and the count and the voltage
    // note are left out as well.
    if (!report.notGraded.empty()) {
        return html + "<p class=\"unmet\">Not graded: " +
               QString::fromStdString(report.notGraded).toHtmlEscaped() + ".</p>\n";
    }
    html += "<table>\n<tr><th>Goal</th><th>Measured</th><th>Verdict</th></tr>\n";
    int met = 0;
    for (const GoalResult& goal : report.goals) {
        // A goal may name a key that is not among the metrics. The lookup then gives null, and the
        // key itself serves as the name, without a unit.
        const MetricField* field = FindMetric(goal.goal.key);
        const std::string_view unit = field != nullptr ? field->unit() : std::string_view();
        QString name = field != nullptr ? Text(field->name()) : Text(goal.goal.key);
        // An implied goal was not written in the task, so it is labelled as such; the bars show
        // that it is the figure's absolute value that counts.
        if (goal.goal.implied) {
            name = "Reaches the target (implied by the task): |" + name + "|";
        }
        // Adds one for a goal met and nothing otherwise, as a bool converts to 1 or 0.
        met += goal.met;
        html += QString("<tr><th>%1 %2 %3%4</th>%5<td class=\"%6\">%7</td></tr>\n")
                    .arg(name, Text(Relation(goal.goal)), Number(goal.goal.limit),
                         unit.empty() ? QString() : "&nbsp;" + Text(unit),
                         FigureCell(goal.goal.key, goal.value, unit), goal.met ? "met" : "unmet",
                         goal.met ? "\u2714 met" : "\u2718 not met");
    }
    html += QString("</table>\n<p>%1 of %2 goals met.</p>\n").arg(met).arg(report.goals.size());
    const Simulation& simulation = report.session->simulation();
    const double dc = simulation.State().DcVoltage;
    // Meeting the goals says nothing of whether the motor could supply the voltage, so the note
    // comes after the count and does not alter it. With a DC voltage of 12 V and no limit set, a
    // peak of 20 V brings the note, while a peak of exactly 12 V does not.
    if (report.step && !simulation.Options().voltageLimit && report.step->peakVoltage > dc) {
        html += QString(
                    "<p class=\"unmet\">Peak voltage %1&nbsp;V, above the motor's DC "
                    "voltage%2: in feedback control the model applies any voltage, which the "
                    "motor as built could not.</p>\n")
                    .arg(Number(report.step->peakVoltage),
                         report.challenge->hideMotor ? QString()
                                                     : QString(" of %1&nbsp;V").arg(Number(dc)));
    }
    return html;
}

QString LessonSection(const LabReport& report)
{
    if (!report.lesson) {
        return {};
    }
    QString html = "<h2>Lesson: " + Text(report.lesson->title) + "</h2>\n";
    if (report.lesson->pages.empty()) {
        return html + "<p>No page done yet.</p>\n";
    }
    html +=
        "<table>\n<tr><th>Page</th><th>Prediction asked</th><th>Predicted</th>"
        "<th>Measured</th><th>Verdict</th></tr>\n";
    for (const LessonPageRecord& page : report.lesson->pages) {
        const PredictionVerdict said = page.progress.verdict;
        // A verdict that is neither right nor wrong leaves the cell empty. It still gets the
        // "unmet" class below, which shows nothing as there is no text to colour.
        const QString verdict = said == PredictionVerdict::Right      ? "\u2714 right"
                                : said == PredictionVerdict::NotRight ? "\u2718 not right"
                                                                      : QString();
        html +=
            QString(
                "<tr><th>%1</th><td>%2</td><td>%3</td><td>%4</td><td class=\"%5\">%6</td>"
                "</tr>\n")
                .arg(Text(page.page), Text(page.question), page.progress.prediction.toHtmlEscaped(),
                     page.progress.measured.toHtmlEscaped(),
                     said == PredictionVerdict::Right ? "met" : "unmet", verdict);
    }
    return html + "</table>\n";
}

}  // namespace

// Keeps the address of the session but copies the metrics and the challenge, so later changes to
// the session show up in a report rendered afterwards. The time made and the font are not set
// here, though ReportHtml uses both.
LabReport ActivityReport(const Session& session, const ActivityRecord& activity,
                         const std::optional<StepMetrics>& step,
                         const std::optional<DisturbanceMetrics>& disturbance,
                         std::optional<LessonRecord> lesson)
{
    LabReport report;
    report.session = &session;
    report.step = step;
    report.disturbance = disturbance;
    report.source = activity.source;
    report.gainsNote = activity.gainsNote;
    report.lesson = std::move(lesson);
    if (const Challenge* challenge = activity.challenge()) {
        report.challenge = *challenge;
        // Where a check was made, its results are taken as they are, so the page repeats that
        // verdict instead of judging again. Otherwise the goals are graded now from the step
        // given, and notGraded is left empty.
        report.goals = activity.check ? activity.check->goals : Grade(challenge->goals, step);
        report.notGraded = activity.check ? activity.check->notGraded : std::string();
    }
    return report;
}

// Needs a report whose session is set, as the pointer is followed at once. The page declares
// UTF-8, so the returned text must be saved in that encoding.
QString ReportHtml(const LabReport& report)
{
    const Simulation& simulation = report.session->simulation();
    const bool hidden = report.challenge && report.challenge->hideMotor;
    QString html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Lab report \u2013 PID Controller Model</title>\n<style>" +
        QString(kStyle) + "</style>\n</head>\n<body>\n";
    // The version is a macro joined to the text by the compiler, so it has to be a string literal.
    html += "<h1>Lab report</h1>\n<p class=\"meta\">PID Controller Model " PIDMODEL_VERSION;
    if (!report.source.isEmpty()) {
        html += " \u00B7 " + report.source.toHtmlEscaped();
    }
    if (!report.gainsNote.isEmpty()) {
        html += " \u00B7 " + report.gainsNote.toHtmlEscaped();
    }
    // The C locale keeps the date the same whatever language the user's system is set to.
    html += " \u00B7 " + QLocale::c().toString(report.made, "yyyy-MM-dd HH:mm") + " \u00B7 " +
            QString("model time %1&nbsp;s, %2 ticks")
                .arg(Number(simulation.Time()))
                .arg(simulation.Ticks()) +
            "</p>\n";
    html += LessonSection(report);
    html += ChallengeSection(report);
    // These two share one table and must stay adjacent. They also have to come before StepSection,
    // whose text refers to "the setup above".
    html += MotorSection(simulation, hidden) + LoopRows(simulation, hidden);
    html += TrendSection(report);
    html += StepSection(report);
    html += DisturbanceSection(report);
    html += LoopSection(simulation);
    html += GhostSection(*report.session);
    return html + "</body>\n</html>\n";
}

}  // namespace pidmodel
