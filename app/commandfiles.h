// What the command line's commands share: the program's name in messages,
// and the files they read and write, each failure said on `err`.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/simulation.h"
#include "scenario/run.h"
#include "scenario/scenario.h"

namespace pidmodel {

/// The program's name, at the head of each message.
inline constexpr const char* kProgram = "pid-controller-model";

/// The challenge file at `path`; nothing, with the message on `err`, where
/// it cannot be read or holds no "challenge".
std::optional<Scenario> ReadChallengeFile(const std::string& path, std::ostream& err);

/// Whether `a` and `b` name one file: the same device and inode.
bool SameFile(const std::string& a, const std::string& b);
/// Writes `bytes` to `path` whole or not at all (see `SaveWhole`); a failure is said on `err`.
bool WriteFile(const std::string& path, const std::string& bytes, std::ostream& err);
/// Writes to `path` what `produce` sends to the sink it is given, block by
/// block, whole or not at all as `WriteFile` does.
bool StreamFile(const std::string& path, const std::function<void(const CsvSink&)>& produce,
                std::ostream& err);
/// The scenario at `path`, or nothing with the reason said on `err`.
std::optional<Scenario> ReadFile(const std::string& path, std::ostream& err);
/// The live setup a scenario file starts from, or nothing with the reason said.
std::optional<Simulation> StartingSetup(const std::string& path, std::ostream& err);
/// Whether `simulation` is in on/off control, where the motor switch drives
/// the motor and no controller acts: then `command` has no loop to analyse,
/// and says so on `err`.
bool RefusedWithoutLoop(const Simulation& simulation, std::string_view command, std::ostream& err);

}  // namespace pidmodel
