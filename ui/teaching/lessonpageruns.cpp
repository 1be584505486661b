// The lesson panel's runs on the trend: each page's run kept, shown beside a
// later page that compares with it or when the student comes back to it, and
// a search page's best design as its step.
#include "ui/teaching/lessonpanel.h"

#include <algorithm>
#include <string>

#include "activity/livesession.h"
#include "analysis/gainmap.h"
#include "analysis/poles.h"
#include "core/figures.h"
#include "display/qtext.h"

namespace pidmodel {

void LessonPanel::ShowBestStep(const PageFigures& figures)
{
    const auto kp = figures.At("best.Kp");
    const auto ki = figures.At("best.Ki");
    const auto kd = figures.At("best.Kd");
    if (!kp || !ki || !kd || !Page().search) {
        return;
    }
    // The search's own experiment, on the motor as built: its step of the best design.
    Scenario searched = Page().scenario;
    AsBuilt(searched);
    const Simulation live = StartOf(searched);
    const TuneSettings& search = *Page().search;
    const MapSettings settings{MapAxes::ProportionalDerivative, figure::kSettlingTime, search.step,
                               search.horizon};
    const double setpoint = live.State().Setpoint;
    Ghost best;
    best.trace = ExperimentTrace(ExperimentAngles(live, {*kp, *ki, *kd}, settings),
                                 live.State().IntegrationTime, setpoint - search.step, setpoint);
    best.label = QString("The search's best design, Kp %1 Ki %2 Kd %3 (its %4 rad step)")
                     .arg(*kp)
                     .arg(*ki)
                     .arg(*kd)
                     .arg(search.step, 0, 'g', 3)
                     .toStdString();
    best.kind = GhostKind::Predicted;
    live_.AddGhost(std::move(best));
}

void LessonPanel::ShowComparedRun()
{
    const std::optional<Prediction>& prediction = Page().prediction;
    if (prediction && prediction->than) {
        ShowKeptRun(prediction->than->page);
    }
}

void LessonPanel::ShowKeptRun(std::size_t page)
{
    const auto kept = pageRuns_.find(page);
    if (kept == pageRuns_.end()) {
        return;
    }
    const bool shown =
        std::any_of(live_.ghosts().All().begin(), live_.ghosts().All().end(),
                    [&](const Ghost& ghost) { return ghost.label == kept->second.label; });
    if (!shown) {
        live_.AddGhost(kept->second);
    }
}

void LessonPanel::KeepPageRun()
{
    const std::optional<StepMetrics> step = LatestStep(live_.recorder(), live_.simulation());
    if (!step) {
        return;
    }
    Ghost run;
    run.trace = TraceOfStep(live_.recorder(), *step);
    run.label = "Page " + std::to_string(page_ + 1) + ", " + Page().title;
    run.kind = GhostKind::Kept;
    run.setup = SetupOf(live_.simulation());
    run.step = step;
    pageRuns_[page_] = std::move(run);
}

}  // namespace pidmodel
