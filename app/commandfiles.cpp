#include "app/commandfiles.h"

#include <sys/stat.h>

#include "analysis/poles.h"
#include "scenario/savefile.h"

namespace pidmodel {

// Whether `a` and `b` name one file: the same device and inode.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteFile(const std::string& path, const std::string& bytes, std::ostream& err)
{
    return StreamFile(
        path, [&](const CsvSink& sink) { sink(bytes); }, err);
}

bool StreamFile(const std::string& path, const std::function<void(const CsvSink&)>& produce,
                std::ostream& err)
{
    const auto failure = SaveWhole(QString::fromStdString(path), [&](QIODevice& file) {
        bool written = true;
        produce([&](std::string_view block) {
            written =
                written && file.write(block.data(), qint64(block.size())) == qint64(block.size());
            return written;
        });
        return written;
    });
    if (failure) {
        err << kProgram << ": cannot write " << path << ": " << failure->toStdString() << '\n';
    }
    return !failure;
}

std::optional<Scenario> ReadFile(const std::string& path, std::ostream& err)
{
    ScenarioRead read = ReadScenarioFile(QString::fromStdString(path));
    if (!read.scenario) {
        err << kProgram << ": " << read.error.toStdString() << '\n';
    }
    return std::move(read.scenario);
}

std::optional<Scenario> ReadChallengeFile(const std::string& path, std::ostream& err)
{
    auto challenge = ReadFile(path, err);
    if (challenge && !challenge->challenge) {
        err << kProgram << ": " << path << " holds no \"challenge\"\n";
        return std::nullopt;
    }
    return challenge;
}

// The live setup a scenario file starts from, or the message why not.
std::optional<Simulation> StartingSetup(const std::string& path, std::ostream& err)
{
    const auto scenario = ReadFile(path, err);
    if (!scenario) {
        return std::nullopt;
    }
    return StartOf(*scenario);
}

// Whether `simulation` is in on/off control, where the motor switch drives
// the motor and no controller acts: then `command` has no loop to analyse,
// and says so.
bool RefusedWithoutLoop(const Simulation& simulation, std::string_view command, std::ostream& err)
{
    if (simulation.State().ControlMode == ControlMode::Feedback) {
        return false;
    }
    err << kProgram << ": " << command << ": " << kNoLoopInOnOff << '\n';
    return true;
}

}  // namespace pidmodel
