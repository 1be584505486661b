// The command line's commands, each given its request checked: a run, the
// poles, the map, the relay and grading.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/frequency.h"
#include "analysis/gainmap.h"
#include "analysis/locus.h"
#include "analysis/relay.h"
#include "analysis/tune.h"
#include "scenario/run.h"
#include "scenario/scenario.h"

class QCoreApplication;

namespace pidmodel {

/// The rows `--bode` gives without `--points`.
inline constexpr int kDefaultBodePoints = 400;

/// What `--locus` runs over, its values checked.
struct LocusRequest {
    const LocusParameter* parameter = nullptr;  ///< --parameter
    std::optional<double> from;                 ///< --from, else the parameter's default
    std::optional<double> to;                   ///< --to
    bool pointsSet = false;                     ///< --points was given
    bool crossings = false;                     ///< --crossings: the JSON of the crossings
};

/// What the command line asks for, its values checked.
struct Request {
    std::optional<std::string> scenario;
    std::optional<std::string> poles;
    std::optional<std::string> margins;
    std::optional<std::string> bode;
    int bodePoints = kDefaultBodePoints;
    std::optional<std::string> map;
    MapSettings mapSettings;
    std::optional<std::string> relay;
    RelaySettings relaySettings;
    std::optional<std::string> check;
    std::optional<std::string> tune;
    TuneSettings tuneSettings;
    std::optional<std::string> goals;      ///< --goals: a goals file
    std::optional<std::string> goalsFrom;  ///< --goals-from: a challenge whose goals to take
    bool experimentSet = false;            ///< --step or --horizon was given
    std::optional<std::string> report;
    std::optional<std::string> lesson;
    std::optional<std::string> grade;       ///< --grade: the challenge a class answers
    std::vector<std::string> gradeAnswers;  ///< its answers: files and folders of them
    std::optional<std::string> gradebook;   ///< --gradebook: the SQLite file kept of gradings
    bool exportGradebook = false;           ///< --export: write the gradebook as CSV
    std::optional<std::string> locus;
    LocusRequest locusRequest;
    std::optional<std::string> out;
    std::optional<std::array<int, 3>> gains;
    std::optional<std::string> answer;
    RunLength length;
    std::optional<std::string> csv;
    bool metrics = false;
    bool help = false;
    bool version = false;
};

/// Each command writes its output to `out` and its messages to `err`, and
/// returns the exit status.
int PrintPoles(const std::string& path, std::ostream& out, std::ostream& err);
int PrintMargins(const std::string& path, std::ostream& out, std::ostream& err);
int PrintBode(const std::string& path, int points, std::ostream& out, std::ostream& err);
int PrintMap(const std::string& path, const MapSettings& settings, std::ostream& out,
             std::ostream& err);
int PrintRelay(const std::string& path, const RelaySettings& settings, std::ostream& out,
               std::ostream& err);
int PrintCheck(const Request& request, std::ostream& out, std::ostream& err);
int PrintTune(const Request& request, std::ostream& out, std::ostream& err);
int PrintReport(const Request& request, std::ostream& out, std::ostream& err);
/// Checks the lesson at `path`: 2 for a file the reader refuses, 1 when a
/// page's run shows it unsound, 0 otherwise; the JSON of every page's figures.
int PrintLesson(const std::string& path, std::ostream& out, std::ostream& err);
int PrintLocus(const Request& request, std::ostream& out, std::ostream& err);
/// --grade: every answer, as --check grades it, in one CSV; 0 when every
/// file was graded, 1 when some were refused (their rows say why), 2 when
/// the challenge cannot be read or the table written.
int PrintGrade(const Request& request, std::ostream& out, std::ostream& err);
/// --gradebook FILE --export: every student against every challenge the
/// gradebook keeps, as CSV; 2 where it is not a gradebook or cannot be written.
int PrintGradebook(const Request& request, std::ostream& out, std::ostream& err);

/// The application a headless command needs, where none runs yet: with
/// `fonts`, a QGuiApplication on the offscreen platform, for a report's
/// chart and its text; else a QCoreApplication, which Qt SQL loads its
/// driver through. Nothing where an application runs already.
std::unique_ptr<QCoreApplication> HeadlessApplication(bool fonts);

int Run(const Request& request, std::ostream& out, std::ostream& err);

}  // namespace pidmodel
