// A class's answers to one challenge: each file found, refused where it is
// no answer to it, and graded as --check grades it, every core at once.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "teaching/challenge.h"

namespace pidmodel {

/// One answer file's grading: who, which file, and the verdict or why there is none.
struct ClassAnswer {
    std::string student;        ///< the answer's own name for its student; empty where it has none
    std::string file;           ///< the path it was read from, as given
    std::string contentDigest;  ///< SHA-256 of the file's bytes, hex; empty where unread
    ChallengeAnswer answer;     ///< what was graded
    std::optional<ChallengeReport> report;  ///< the verdict; none where the file was refused
    std::string refused;                    ///< why the file was not graded; empty when it was
    /// Graded, and every goal met on a stable loop.
    [[nodiscard]] bool Passed() const;
    /// The goals met (0 for a refused file or one not graded).
    [[nodiscard]] int GoalsMet() const;
    /// Why there is no verdict: the refusal, or why the run was not graded.
    [[nodiscard]] std::string Reason() const;
};

/// The answer files `paths` name: each file as given, and each *.json in
/// each folder (not its subfolders), in name order.
std::vector<std::string> AnswerFiles(const std::vector<std::string>& paths);

/// Why `saved`, read from `path`, is not an answer to `challenge`: a
/// challenge handed in by mistake, a file that sets no gains (such as {}),
/// or an answer to another challenge's experiment. Nothing when it is one.
std::optional<std::string> RefusedAnswer(const std::string& path, const Scenario& saved,
                                         const Scenario& challenge);

/// The answer in `file` graded against `challenge` as --check grades it, or
/// refused with the reason (a name that is not UTF-8, a file that cannot be
/// read, `RefusedAnswer`).
ClassAnswer GradeAnswer(const Scenario& challenge, const std::string& file);

/// Every file graded (`GradeAnswer`) on every core, ordered by student, then
/// file, so that two gradings list the same answers alike. `done`, where
/// given, is told each answer graded (from any thread); once `stop` is set
/// the answers not begun are left out and the result is empty.
std::vector<ClassAnswer> GradeClass(const Scenario& challenge,
                                    const std::vector<std::string>& files,
                                    const std::function<void()>& done = nullptr,
                                    const std::atomic<bool>* stop = nullptr);

}  // namespace pidmodel
