// Reading lesson files: every key, page, figure and placeholder checked,
// each error naming its place from the file's top.
#include "teaching/lesson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "analysis/frequency.h"
#include "analysis/gainmap.h"
#include "core/disturbance.h"
#include "core/numbertext.h"
#include "scenario/jsonread.h"
#include "teaching/lessonpagereader.h"

namespace pidmodel {

// Builds a Lesson from JSON by descending from the root to its pages, and from each page to its
// scenario, search, texts, prediction, claims and task. Each reader gets a value with its path in
// the file, and a failed check leaves through Fail as a ReadError that ReadLesson turns into the
// error text, so a lesson comes back whole or not at all. Pages are read in order and appended one
// by one, so ids and references are checked against the pages already in the lesson. Within a page
// the scenario comes before the search, and both before the texts and figures.
bool ChoiceRange::Holds(double value) const
{
    // The lower end belongs to the range and the upper does not, so choices that touch share no
    // value: with 0 to 5 and 5 to 10, the value 5 falls in the second. A missing end is unbounded.
    return (!from || value >= *from) && (!to || value < *to);
}

namespace {

constexpr qsizetype kMostPages = 50;
// ReadPage's error message spells this limit out as 3600 s, so the two must change together.
constexpr double kMostSeconds = 3600.0;

// The index counts from 0: Item("pages", 2) gives "pages[2]", the third page.
QString Item(const QString& path, qsizetype index)
{
    return QString("%1[%2]").arg(path).arg(index);
}

QJsonArray ListAt(const QJsonValue& value, const QString& path)
{
    if (!value.isArray()) {
        Fail(path, "expected a list, got " + AsWritten(value));
    }
    return value.toArray();
}

// A missing optional key gives an empty string. A key that is present must pass ReadText, whether
// required or not.
std::string TextAt(const QJsonObject& object, const char* key, const QString& path, bool required)
{
    if (!object.contains(key)) {
        if (required) {
            Fail(Join(path, key), "is missing");
        }
        return {};
    }
    return ReadText(object[key], Join(path, key)).toStdString();
}

double ReadTolerance(const QJsonObject& object, const QString& path)
{
    if (!object.contains("tolerance")) {
        return kDefaultLessonTolerance;
    }
    const QString at = Join(path, "tolerance");
    const double tolerance = ReadNumber(object["tolerance"], at);
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if (!(tolerance >= 0.0 && tolerance <= 10.0)) {
        Fail(at, AsWritten(object["tolerance"]) + " is not a relative tolerance from 0 to 10");
    }
    return tolerance;
}

// No value means the range is open on that side, which is why an infinite end is refused rather
// than taken as open.
std::optional<double> ReadEnd(const QJsonObject& object, const char* key, const QString& path)
{
    if (!object.contains(key)) {
        return std::nullopt;
    }
    const QString at = Join(path, key);
    const double value = ReadNumber(object[key], at);
    if (!std::isfinite(value)) {
        Fail(at, AsWritten(object[key]) + " is not a finite number");
    }
    return value;
}

ChoiceRange ReadRange(const QJsonObject& object, const QString& path)
{
    ChoiceRange range;
    range.from = ReadEnd(object, "from", path);
    range.to = ReadEnd(object, "to", path);
    if (!range.from && !range.to) {
        Fail(path, "names neither \"from\" nor \"to\"");
    }
    // Equal ends are refused as well: from 2 to 2 would hold no value, since the upper end is
    // excluded.
    if (range.from && range.to && !(*range.from < *range.to)) {
        Fail(path, QString::fromStdString("from " + ExactText(*range.from) + " is not below to " +
                                          ExactText(*range.to)));
    }
    return range;
}

std::vector<ChoiceRange> ReadRanges(const QJsonValue& value, const QString& path)
{
    const QJsonArray list = ListAt(value, path);
    if (list.size() < 2 || list.size() > 6) {
        Fail(path, QString("holds %1 choices; a prediction offers 2 to 6").arg(list.size()));
    }
    std::vector<ChoiceRange> ranges;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString at = Item(path, i);
        const QJsonObject object = ObjectAt(list[i], at);
        CheckKeys(object, at, {"label", "from", "to"});
        ChoiceRange range = ReadRange(object, at);
        range.label = TextAt(object, "label", at, true);
        if (!ranges.empty()) {
            const ChoiceRange& last = ranges.back();
            // Comparing neighbours is enough, as each range runs upwards itself. It also means
            // that only the first choice may lack "from" and only the last may lack "to". Gaps
            // pass: after 0 to 1, a choice from 2 to 3 is accepted, and 1.5 then belongs to no
            // choice.
            if (!last.to || !range.from || *range.from < *last.to) {
                Fail(at,
                     "overlaps the choice before it: choices run upwards, each from where "
                     "the last one ends or above");
            }
        }
        ranges.push_back(std::move(range));
    }
    return ranges;
}

std::array<std::string, 3> ReadLabels(const QJsonValue& value, const QString& path)
{
    const QJsonArray list = ListAt(value, path);
    if (list.size() != 3) {
        Fail(path, "expected three labels: lower, about the same, higher");
    }
    std::array<std::string, 3> labels;
    for (qsizetype i = 0; i < 3; ++i) {
        labels[std::size_t(i)] = ReadText(list[i], Item(path, i)).toStdString();
    }
    return labels;
}

// The kind of prediction follows from which one of "ranges", "than" and "number" is present. The
// figure is read before them because a comparison looks up the same figure on an earlier page.
Prediction ReadPrediction(const QJsonValue& value, const QString& path,
                          const LessonPageReader& page)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path,
              {"question", "figure", "ranges", "than", "labels", "tolerance", "number"});
    Prediction prediction;
    prediction.question = TextAt(object, "question", path, true);
    if (!object.contains("figure")) {
        Fail(Join(path, "figure"), "is missing");
    }
    prediction.figure =
        page.Figure(ReadText(object["figure"], Join(path, "figure")), Join(path, "figure"), false);
    // Counts the keys present, so that naming none (0) and naming several (2 or 3) are refused by
    // the same test.
    const int kinds = int(object.contains("ranges")) + int(object.contains("than")) +
                      int(object.contains("number"));
    if (kinds != 1) {
        Fail(path, "names exactly one of \"ranges\", \"than\" and \"number\"");
    }
    if (object.contains("ranges")) {
        prediction.kind = Prediction::Kind::Choice;
        prediction.ranges = ReadRanges(object["ranges"], Join(path, "ranges"));
    } else if (object.contains("than")) {
        prediction.kind = Prediction::Kind::Compare;
        const QString at = Join(path, "than");
        // Earlier resolves the page that "than" names, and Of takes this prediction's figure key
        // there, so both sides of the comparison are the same figure.
        prediction.than =
            page.Of(page.Earlier(ReadText(object["than"], at), at), prediction.figure.key, at);
        // Without the key, `labels` keeps the defaults of Prediction.
        if (object.contains("labels")) {
            prediction.labels = ReadLabels(object["labels"], Join(path, "labels"));
        }
    } else {
        prediction.kind = Prediction::Kind::Number;
        const QString at = Join(path, "number");
        // "number" must be an object even when it says nothing more: {} is enough, since the unit
        // is optional.
        const QJsonObject number = ObjectAt(object["number"], at);
        CheckKeys(number, at, {"unit"});
        prediction.unit = TextAt(number, "unit", at, false);
    }
    // These two checks wait until the kind is settled. Without them a key that has no effect for
    // the kind would be accepted silently.
    if (object.contains("labels") && prediction.kind != Prediction::Kind::Compare) {
        Fail(Join(path, "labels"), "goes with \"than\"");
    }
    if (object.contains("tolerance") && prediction.kind == Prediction::Kind::Choice) {
        Fail(Join(path, "tolerance"), "goes with \"than\" or \"number\"");
    }
    // For a choice this gives the default tolerance, as a written one was refused just above.
    prediction.tolerance = ReadTolerance(object, path);
    return prediction;
}

// The word's position in `kComparisonWords` is cast to the enum, so the list and Comparison must
// keep the same order.
Comparison ReadComparison(const QJsonValue& value, const QString& path)
{
    for (std::size_t i = 0; i < kComparisonWords.size(); ++i) {
        if (value == QJsonValue(kComparisonWords[i])) {
            return Comparison(i);
        }
    }
    Fail(path, "expected \"lower\", \"about the same\" or \"higher\", got " + AsWritten(value));
}

// A claim takes one of three forms, tried in this order: a comparison with an earlier page, a
// range, or "undefined". Each branch returns, so a later check can count on the earlier forms
// being ruled out.
Claim ReadClaim(const QJsonValue& value, const QString& path, const LessonPageReader& page)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path, {"figure", "than", "is", "tolerance", "from", "to"});
    Claim claim;
    if (!object.contains("figure")) {
        Fail(Join(path, "figure"), "is missing");
    }
    claim.figure =
        page.Figure(ReadText(object["figure"], Join(path, "figure")), Join(path, "figure"), false);
    // One end is enough to make the claim a range; ReadRange checks the ends themselves.
    const bool ranged = object.contains("from") || object.contains("to");
    if (object.contains("than")) {
        const QString at = Join(path, "than");
        claim.than = page.Of(page.Earlier(ReadText(object["than"], at), at), claim.figure.key, at);
        if (!object.contains("is") || ranged) {
            Fail(path, "a comparison names \"than\" and \"is\", and no range");
        }
        claim.is = ReadComparison(object["is"], Join(path, "is"));
        claim.tolerance = ReadTolerance(object, path);
        return claim;
    }
    if (object.contains("tolerance")) {
        Fail(Join(path, "tolerance"), "goes with \"than\"");
    }
    if (ranged) {
        if (object.contains("is")) {
            Fail(Join(path, "is"), "goes with \"than\", or is \"undefined\" without a range");
        }
        claim.range = ReadRange(object, path);
        return claim;
    }
    // A missing "is" reads as Qt's undefined value, which does not equal the string "undefined",
    // so a claim that names only a figure is refused here.
    if (!(object["is"] == QJsonValue("undefined"))) {
        Fail(path,
             "claims a comparison (\"than\", \"is\"), a range (\"from\", \"to\") or "
             "\"is\": \"undefined\"");
    }
    claim.undefined = true;
    return claim;
}

// The bytes of a lesson or a scenario file: a regular file within the
// scenario budget, or a resource built into the program.
std::optional<QString> ReadBytes(const QString& path, QByteArray& bytes)
{
    // A returned text is the error; nothing returned means that `bytes` is filled. Paths starting
    // with ":/" are Qt resources, which are read directly without going through ReadScenarioBytes.
    if (!path.startsWith(":/")) {
        return ReadScenarioBytes(path, bytes, FileKinds::RegularOnly);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString("%1: cannot be read (%2)").arg(path, file.errorString());
    }
    bytes = file.readAll();
    return std::nullopt;
}

// A scenario file beside the lesson: a plain name of a file in its folder,
// links resolved; with no folder, the name is checked and nothing is read.
Scenario ReadScenarioBeside(const QString& name, const QString& folder, const QString& path)
{
    const auto refuse = [&](const QString& why) {
        Fail(path, QString("\"%1\" %2").arg(name, why));
    };
    // Checked before the folder, so that a bad name is refused even when no scenario file is to be
    // read.
    if (!PlainFileName(name)) {
        refuse("is not the name of a file beside the lesson");
    }
    // The page then carries a default scenario, and the later checks on its search run against
    // that instead of the file's content.
    if (folder.isEmpty()) {
        return {};
    }
    const std::optional<QString> file = FileInFolder(folder, name);
    if (!file) {
        // FileInFolder gives no reason, so the message is picked here by whether the name exists
        // in the folder at all.
        refuse(QFileInfo::exists(QDir(folder).filePath(name))
                   ? "leads out of the lesson's folder"
                   : "is not a file in the lesson's folder");
    }
    QByteArray bytes;
    if (const auto error = ReadBytes(*file, bytes)) {
        Fail(path, *error);
    }
    const ScenarioRead read = ReadScenario(bytes, name);
    if (!read.scenario) {
        Fail(path, read.error);
    }
    return *read.scenario;
}

TuneSettings ReadSearch(const QJsonValue& value, const QString& path, const Scenario& scenario)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path, {"goals", "minimize", "front"});
    // Checked first because every search varies the gains.
    if (scenario.setup.mode == ControlMode::OnOff) {
        Fail(path, "searches gains, and on/off control has none");
    }
    TuneSettings settings;
    // The search meets the page's own disturbance, or a default one where the scenario has none.
    settings.disturbance = scenario.disturbance.value_or(Disturbance{});
    // Shared by "minimize" and "front", so that both accept just the names in TuneKeys, the list
    // the goals are read against too.
    const auto key = [&](const QJsonValue& named, const QString& at) {
        const std::string read = ReadText(named, at).toStdString();
        if (std::find(TuneKeys().begin(), TuneKeys().end(), read) == TuneKeys().end()) {
            Fail(at, QString("\"%1\" is not a figure the search compares")
                         .arg(QString::fromStdString(read)));
        }
        return read;
    };
    if (object.contains("goals")) {
        settings.goals = ReadGoalsAt(object["goals"], Join(path, "goals"), TuneKeys());
    }
    if (object.contains("minimize")) {
        const QString at = Join(path, "minimize");
        settings.minimize = key(object["minimize"], at);
        if (LargerIsBetter(settings.minimize)) {
            Fail(at, QString("\"%1\": a larger margin is the better one, as --tune says; limit "
                             "it with {\"min\": ...} in the goals instead")
                         .arg(QString::fromStdString(settings.minimize)));
        }
    }
    if (object.contains("front")) {
        const QString at = Join(path, "front");
        const QJsonArray front = ListAt(object["front"], at);
        if (front.size() != 2) {
            Fail(at, "expected the two figures of the front");
        }
        settings.front = {key(front[0], Item(at, 0)), key(front[1], Item(at, 1))};
        if (settings.front[0] == settings.front[1]) {
            Fail(at, "names one figure twice: a front is two different figures");
        }
    }
    // The search runs the map's step experiment on the page's setup, within
    // the budget --tune holds it to.
    const Simulation live = StartOf(scenario);
    // Tested while reading, so that a page whose search could not run is refused with the lesson
    // instead of failing when it is opened. No key of "search" sets the horizon, so this is the
    // default one.
    if (const auto beyond = HorizonBeyondBudget(live, settings.horizon)) {
        Fail(path, QString::fromStdString("cannot run, as --tune could not: " + *beyond));
    }
    return settings;
}

std::string ReadId(const QJsonObject& object, const QString& path, std::size_t index,
                   const Lesson& lesson)
{
    if (!object.contains("id")) {
        // Ids count from 1 while paths count from 0: the page at pages[2] without an id gets "3".
        // Earlier pages without an id hold smaller numbers, so a clash here can only come from an
        // id that an earlier page wrote out.
        const std::string position = std::to_string(index + 1);
        for (std::size_t earlier = 0; earlier < lesson.pages.size(); ++earlier) {
            if (lesson.pages[earlier].id == position) {
                Fail(path,
                     QString("has no id, so its id is its position, \"%1\", which %2 "
                             "gives itself: give one of them another id")
                         .arg(QString::fromStdString(position), Item("pages", qsizetype(earlier))));
            }
        }
        return position;
    }
    const QString at = Join(path, "id");
    const QString id = ReadText(object["id"], at);
    static const QRegularExpression kIdPattern("^[A-Za-z0-9_-]{1,40}$");
    if (!kIdPattern.match(id).hasMatch()) {
        Fail(at, QString("\"%1\" is not an id: 1 to 40 letters, digits, \"-\" or \"_\"").arg(id));
    }
    // Covers ids given by position as well: if the first page has no id it holds "1", and a second
    // page that writes "1" is refused.
    for (const LessonPage& page : lesson.pages) {
        if (page.id == id.toStdString()) {
            Fail(at, QString("\"%1\" is the id of an earlier page too").arg(id));
        }
    }
    return id.toStdString();
}

LessonPage ReadPage(const QJsonValue& value, const QString& path, const Lesson& lesson)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path,
              {"id", "title", "text", "scenario", "seconds", "search", "prediction", "explanation",
               "claims", "tryIt"});
    // Equals this page's position, because the lesson holds exactly the pages read before it.
    const std::size_t index = lesson.pages.size();
    LessonPage page;
    page.id = ReadId(object, path, index, lesson);
    page.title = TextAt(object, "title", path, true);
    const QString scenarioAt = Join(path, "scenario");
    if (!object.contains("scenario")) {
        Fail(scenarioAt, "is missing: a scenario object, or the name of a scenario file");
    }
    // A string names a file beside the lesson; a value of another type goes to ReadScenarioAt as
    // the scenario itself.
    page.scenario =
        object["scenario"].isString()
            ? ReadScenarioBeside(object["scenario"].toString(), lesson.folder, scenarioAt)
            : ReadScenarioAt(object["scenario"], scenarioAt);
    if (page.scenario.challenge) {
        Fail(scenarioAt, "holds a challenge; a page sets its task with \"tryIt\"");
    }
    if (object.contains("seconds")) {
        const QString at = Join(path, "seconds");
        page.seconds = ReadNumber(object["seconds"], at);
        // Without the key, `seconds` keeps its default. The negated test refuses a NaN too.
        if (!(page.seconds > 0.0 && page.seconds <= kMostSeconds)) {
            Fail(at, AsWritten(object["seconds"]) + " is not a length above 0, at most 3600 s");
        }
    }
    if (object.contains("search")) {
        page.search = ReadSearch(object["search"], Join(path, "search"), page.scenario);
    }
    // Built only now because it has to know whether the page searches, and before the texts,
    // prediction and claims, which all resolve their figures through it.
    const LessonPageReader reader(lesson, index, page.search.has_value());
    page.text = reader.Text(TextAt(object, "text", path, true), Join(path, "text"), false);
    if (object.contains("prediction")) {
        page.prediction = ReadPrediction(object["prediction"], Join(path, "prediction"), reader);
    }
    page.explanation =
        reader.Text(TextAt(object, "explanation", path, false), Join(path, "explanation"), true);
    if (object.contains("claims")) {
        const QString at = Join(path, "claims");
        const QJsonArray claims = ListAt(object["claims"], at);
        for (qsizetype i = 0; i < claims.size(); ++i) {
            page.claims.push_back(ReadClaim(claims[i], Item(at, i), reader));
        }
    }
    if (object.contains("tryIt")) {
        const QString at = Join(path, "tryIt");
        if (page.search) {
            Fail(at, "goes with a run page, not a search");
        }
        page.tryIt = ReadChallengeAt(object["tryIt"], at);
        // Asks the JSON rather than the value read, so that a length written in the task is kept
        // whatever it is, and only a missing one falls back to the page's.
        if (!ObjectAt(object["tryIt"], at).contains("seconds")) {
            page.tryIt->seconds = page.seconds;
        }
        // An untitled task borrows the page's title.
        if (page.tryIt->title.empty()) {
            page.tryIt->title = page.title;
        }
    }
    return page;
}

Lesson ReadLessonAt(const QJsonObject& root, const QString& folder)
{
    CheckKeys(root, {}, {"title", "summary", "pages"});
    Lesson lesson;
    // Set before the pages are read, since ReadPage looks for scenario files in this folder.
    lesson.folder = folder;
    lesson.title = TextAt(root, "title", {}, true);
    lesson.summary = TextAt(root, "summary", {}, false);
    if (!root.contains("pages")) {
        Fail("pages", "is missing");
    }
    const QJsonArray pages = ListAt(root["pages"], "pages");
    if (pages.isEmpty() || pages.size() > kMostPages) {
        Fail("pages",
             QString("holds %1 pages; a lesson has 1 to %2").arg(pages.size()).arg(kMostPages));
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // ReadPage runs before the append, so the lesson it is given ends with the page before.
        // That is what lets its index, the id checks and references to earlier pages work; reading
        // pages out of order or in parallel would break them.
        lesson.pages.push_back(ReadPage(pages[i], Item("pages", i), lesson));
    }
    return lesson;
}

}  // namespace

LessonRead ReadLesson(const QByteArray& json, const QString& fileName, const QString& folder)
{
    QString error;
    // ParseObject reports through `error` instead of throwing, and its text is returned as it
    // stands, while a ReadError gets the file name put before it.
    const auto root = ParseObject(json, fileName, error);
    if (!root) {
        return {std::nullopt, error};
    }
    try {
        return {ReadLessonAt(*root, folder), {}};
    } catch (const ReadError& error) {
        return {std::nullopt, fileName + ": " + error.message};
    }
}

LessonRead ReadLessonFile(const QString& path)
{
    QByteArray bytes;
    if (const auto error = ReadBytes(path, bytes)) {
        return {std::nullopt, *error};
    }
    // The folder is made absolute, so the lesson's folder does not depend on the working directory
    // later on.
    return ReadLesson(bytes, path, QFileInfo(path).absolutePath());
}

LessonRead ReadLessonOutline(const QString& path)
{
    QByteArray bytes;
    if (const auto error = ReadBytes(path, bytes)) {
        return {std::nullopt, *error};
    }
    // The empty folder keeps scenario files from being opened. A lesson can therefore pass here
    // and still be refused by ReadLessonFile, for example when a file it names is not there.
    LessonRead read = ReadLesson(bytes, path, {});
    if (read.lesson) {
        // Filled in after reading, so the outline still tells where the lesson lies.
        read.lesson->folder = QFileInfo(path).absolutePath();
    }
    return read;
}

}  // namespace pidmodel
