// A class's grading, for the teacher: the class table (CSV as RFC 4180
// writes it), the class summary (HTML with each figure's spread), and each
// student's feedback (the lab report of their answer).
#pragma once

#include <QFont>
#include <QString>

#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "teaching/classgrading.h"

namespace pidmodel {

/// `text` as one CSV field: quoted where it holds a comma, a quote or a line
/// break, and where it begins with =, +, - or @, then with a leading ' so
/// that a spreadsheet shows it as text instead of running it as a formula.
std::string CsvCell(const std::string& text);

/// A judged goal's column in the class table and the gradebook: its key,
/// the implied target's as `reachesTarget_KEY`.
std::string GoalColumn(const Goal& goal);

/// What --check prints beside the goals, as one text: its remarks with "; "
/// between; empty for an answer not graded.
std::string ClassNotes(const ClassAnswer& answer);

/// The class table: a header (`student`, `file`, `passed`, `graded`,
/// `refused`, each judged goal's `KEY` and `KEY_met`, `peakVoltage_V`,
/// `notes`), then a row an answer in the order given, records ended by CRLF.
std::string ClassCsv(const Challenge& challenge, const std::vector<ClassAnswer>& answers);

/// The class summary as one HTML page: the pass count; for each judged
/// goal's figure its minimum, median and maximum over the class and a
/// histogram as SVG with the limit marked; then the table.
QString ClassSummaryHtml(const Challenge& challenge, const std::vector<ClassAnswer>& answers);

/// The class summary's file name, without its .html.
inline const QString kClassSummaryName = QStringLiteral("class-summary");

/// `name` as a file name: letters, digits, blanks, '-' and '_' kept, the rest
/// '_'; "answer" before it where nothing is left or it would begin with '-'.
QString SafeFileName(const std::string& name);

/// Each answer's feedback file name (without .html): its student's name (the
/// file's own base name where it has none) made safe, and made unique, as
/// "Ada (2)", where two share one; empty for a refused answer.
std::vector<QString> FeedbackNames(const std::vector<ClassAnswer>& answers);

/// The lab report of `answer`, its run made again as --report makes it, as
/// HTML; `font` is the chart's. A hidden motor is named nowhere in it.
QString FeedbackHtml(const Scenario& challenge, const ClassAnswer& answer, const QFont& font);

}  // namespace pidmodel
