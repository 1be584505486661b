// oneTBB before Qt, whose `emit` macro its headers would read otherwise.
#include <tbb/parallel_for.h>

#include "teaching/classgrading.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "scenario/filenametext.h"

namespace pidmodel {
namespace {

// Turns the paths handed in into answer files and grades each against one challenge. A folder is
// expanded to its .json files; each file then passes a chain of refusals (a name that is not
// UTF-8, content that does not read as a scenario, a scenario that does not answer this
// challenge), and what survives becomes the answer that CheckChallenge runs. Answers are graded in
// parallel, each into its own slot, and sorted once all are done. The digest comes from its own
// read of the file, apart from the one that parses it.
std::string ContentDigest(const std::string& file)
{
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return hash.result().toHex().toStdString();
}

}  // namespace

bool ClassAnswer::Passed() const
{
    return report && report->Verdict() == ChallengeVerdict::Passed;
}

int ClassAnswer::GoalsMet() const
{
    if (!report || !report->Graded()) {
        return 0;
    }
    return int(std::count_if(report->goals.begin(), report->goals.end(),
                             [](const GoalResult& goal) { return goal.met; }));
}

std::string ClassAnswer::Reason() const
{
    // A graded report carries an empty `notGraded`, so an answer with a verdict gives an empty
    // reason.
    return report ? report->notGraded : refused;
}

std::vector<std::string> AnswerFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        const QFileInfo info(QString::fromStdString(path));
        if (!info.isDir()) {
            files.push_back(path);
            continue;
        }
        // Listed by the system's own bytes, so that a name that is not UTF-8
        // reaches the grading as it is, to be refused there by name.
        std::vector<std::string> found;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives no entries instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            // The match is case-sensitive, and a name that is only ".json" is left out.
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(error) && name.size() > 5 &&
                name.compare(name.size() - 5, 5, ".json") == 0) {
                found.push_back(entry.path().string());
            }
        }
        // Directory order is unspecified. Sorting within each folder keeps the order of `paths`
        // between them.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

std::optional<std::string> RefusedAnswer(const std::string& path, const Scenario& saved,
                                         const Scenario& challenge)
{
    if (saved.challenge) {
        return path +
               " is a challenge, not an answer: hand in the file \"Save Answer\u2026\" writes";
    }
    const auto& gains = saved.setup.gains;
    // One gain is enough: AnswerOf takes those not named from the challenge.
    if (std::none_of(gains.begin(), gains.end(),
                     [](const auto& gain) { return gain.has_value(); })) {
        return path + " is not an answer: it sets no gains";
    }
    // An answer that records no digest passes, as there is nothing to compare.
    if (challenge.challenge && saved.answer && !saved.answer->digest.empty() &&
        saved.answer->digest != challenge.challenge->digest) {
        return path + " answers another challenge (\u201C" + saved.answer->challenge +
               "\u201D): its experiment is not this one's";
    }
    return std::nullopt;
}

ClassAnswer GradeAnswer(const Scenario& challenge, const std::string& file)
{
    ClassAnswer graded;
    graded.file = file;
    // Must come before any conversion to QString, which would replace the invalid bytes and so
    // name a different file.
    if (const auto bad = NonUtf8Argument({file})) {
        graded.file = Escaped(file);  // the table stays UTF-8
        graded.refused = *bad;
        return graded;
    }
    graded.contentDigest = ContentDigest(file);
    const ScenarioRead saved = ReadScenarioFile(QString::fromStdString(file));
    if (!saved.scenario) {
        graded.refused = saved.error.toStdString();
    } else if (const auto refused = RefusedAnswer(file, *saved.scenario, challenge)) {
        graded.refused = *refused;
    } else {
        graded.student = saved.scenario->answer ? saved.scenario->answer->student : std::string();
        graded.answer = AnswerOf(challenge, *saved.scenario);
        graded.report = CheckChallenge(challenge, graded.answer);
    }
    return graded;
}

std::vector<ClassAnswer> GradeClass(const Scenario& challenge,
                                    const std::vector<std::string>& files,
                                    const std::function<void()>& done,
                                    const std::atomic<bool>* stop)
{
    std::vector<ClassAnswer> graded(files.size());
    tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        // The loop itself is not cancelled: answers under way finish, and the remaining indices
        // return at once.
        if (stop != nullptr && stop->load()) {
            return;
        }
        graded[i] = GradeAnswer(challenge, files[i]);
        if (done) {
            done();
        }
    });
    // Slots skipped above are still default answers, so a stopped grading returns nothing rather
    // than a partly filled list.
    if (stop != nullptr && stop->load()) {
        return {};
    }
    std::sort(graded.begin(), graded.end(), [](const ClassAnswer& a, const ClassAnswer& b) {
        // Answers without a student name, refused ones among them, sort first, by file.
        return std::tie(a.student, a.file) < std::tie(b.student, b.file);
    });
    return graded;
}

}  // namespace pidmodel
