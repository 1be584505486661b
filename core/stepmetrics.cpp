/*
 * Finds the latest step in a run of samples, decides whether its response came to rest, and
 * measures it. A first pass through `StepFinder` keeps the steps that may turn out to be the
 * latest; the points of the last hold, with a `RestJudge` where one is given, then yield the final
 * value. Only after that can `PlannedStep` feed the points to a `StepMeter`, which normalises
 * every angle to the final value and so needs it from the start. `MeasureStep` goes the same way
 * over plain arrays when the step's time is known. The table at the end maps metric keys to the
 * measured figures.
 */
#include "stepmetrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arithmeticfault.h"
#include "controller.h"

namespace pidmodel {
double RemainingMotion(double earlier, double later, double last)
{
    // The spacing of floats just above |last|, times the allowed units: near 1 rad a unit is about
    // 1.2e-7, which makes the floor about 9.5e-7 rad.
    const double floor =
        kRestResolutionUlps *
        (double{std::nextafter(std::fabs(float(last)), INFINITY)} - double{std::fabs(float(last))});
    if (std::fabs(later) <= floor || earlier * later <= 0.0) {
        return 0.0;  // no drift to speak of, or turning back
    }
    // The horizon holds 10 / 0.5 = 20 half holds, each taken to move as far as the latest one did.
    const double steady = later * (kRestHorizon / (kSettledHold / 2));
    if (std::fabs(later) >= std::fabs(earlier)) {
        return steady;  // one way and not slowing
    }
    // The returns above leave a ratio strictly between 0 and 1, so neither division meets a zero.
    // With changes of 0.004 and then 0.002 rad the ratio is 0.5 and 0.002 rad remain.
    const double ratio = later / earlier;
    const double decay = later * ratio / (1.0 - ratio);
    // A ratio near 1 makes the geometric sum very large: at 0.99 it is 99 times `later`, and the
    // steady projection caps it at 20 times.
    return std::fabs(decay) < std::fabs(steady) ? decay : steady;
}

void RestWatch::Add(double time, float angle)
{
    // Set once and kept while old points leave `hold_`, so that `Hold` can still tell whether the
    // response has lasted long enough.
    if (!front_) {
        front_ = time;
    }
    hold_.emplace_back(time, angle);
    // A point exactly `kSettledHold` old stays. The point just added stops the loop, so the deque
    // never runs empty here.
    while (hold_.front().first < time - kSettledHold) {
        hold_.pop_front();
    }
}

namespace {

// The hold of points whose first lies at `front` (s) and whose last
// `kSettledHold` are the `count` points `time(i)`, `angle(i)`, for a step of
// `step` rad, where every one of them lies within the band of the last.
template <class Time, class Angle>
std::optional<RestHold> HoldOf(double front, std::size_t count, Time time, Angle angle, double step)
{
    // The empty case must be tested first, as `count - 1` would wrap. The length is measured from
    // `front`, because the kept points alone may span slightly less than the hold.
    if (count == 0 || time(count - 1) - front < kSettledHold) {
        return std::nullopt;
    }
    RestHold hold;
    hold.last = angle(count - 1);
    const double band = kRestBand * std::fabs(step);
    double lowest = hold.last;
    double highest = hold.last;
    for (std::size_t i = 0; i < count; ++i) {
        // Compared with the last point, not the mean: one sample out of the band is enough to deny
        // the rest.
        if (std::fabs(double{angle(i)} - hold.last) > band) {
            return std::nullopt;
        }
        lowest = std::min(lowest, double{angle(i)});
        highest = std::max(highest, double{angle(i)});
    }
    // All of it, and all that follows, within one band.
    hold.lowest = highest - band;
    // For a 1 rad step the band is 0.001 rad; samples between 0.9996 and 1.0002 let the continued
    // run go from 0.9992 to 1.0006 rad.
    hold.highest = lowest + band;
    // The hold in two halves of as many ticks each.
    const std::size_t end = count - 1;
    // Skips the first point when the number of ticks is odd, so both halves are equal: 26 points
    // give begin 1, middle 13 and end 25, or 12 ticks each.
    const std::size_t begin = end % 2;
    const std::size_t middle = (begin + end) / 2;
    hold.earlier = double{angle(middle)} - double{angle(begin)};
    hold.later = hold.last - double{angle(middle)};
    return hold;
}

// The final value of a hold: asked of `judge` where there is one (one that
// decides, `Settle` sees to that), else by the motion the hold's halves project.
std::optional<double> FinalOf(const std::optional<RestHold>& hold, double step,
                              const RestJudge* judge)
{
    if (judge != nullptr) {
        // The outer optional says that a decision exists, the inner one what it is. A decision of
        // "not at rest" therefore returns an empty value here, and neither kind needs a hold.
        if (const auto decided = judge->Decided()) {
            return *decided;
        }
    }
    if (!hold) {
        return std::nullopt;
    }
    if (judge != nullptr) {
        return judge->Stays(hold->lowest, hold->highest) ? std::optional(hold->last) : std::nullopt;
    }
    // Without a judge the hold must also project little further motion: up to 0.001 rad for a 1
    // rad step.
    const auto remaining = RemainingMotion(hold->earlier, hold->later, hold->last);
    if (std::fabs(remaining) > kRestBand * std::fabs(step)) {
        return std::nullopt;
    }
    return hold->last;
}

// The hold of the `count` points `time(i)`, `angle(i)` that are kept whole:
// their last `kSettledHold`, looked back for.
template <class Time, class Angle>
std::optional<RestHold> HoldOfPoints(std::size_t count, Time time, Angle angle, double step)
{
    if (count == 0) {
        return std::nullopt;
    }
    const double last = time(count - 1);
    std::size_t hold = count;
    // Walks back to the index of the first point inside the hold. The time of the very first point
    // is still passed on, so a response shorter than the hold is refused.
    while (hold > 0 && time(hold - 1) >= last - kSettledHold) {
        --hold;
    }
    return HoldOf(
        time(0), count - hold, [&](std::size_t i) { return time(hold + i); },
        [&](std::size_t i) { return angle(hold + i); }, step);
}

}  // namespace

std::optional<RestHold> RestWatch::Hold(double step) const
{
    if (!front_) {
        return std::nullopt;
    }
    return HoldOf(
        *front_, hold_.size(), [this](std::size_t i) { return hold_[i].first; },
        [this](std::size_t i) { return hold_[i].second; }, step);
}

namespace {

// Settles `plan` on `hold`: its final value, asked of `judge` where the step
// lasts to the run's end (`reachesEnd`) and the judge decides there, with
// the interval the judge was asked about and what it says of the loop.
void Settle(StepPlan& plan, const std::optional<RestHold>& hold, bool reachesEnd,
            const RestJudge* judge)
{
    // A step that ended before the run did gets no judge and falls back to the projection, since
    // the run's continuation is not that step's.
    const RestJudge* asked = reachesEnd && judge != nullptr && judge->Applies() ? judge : nullptr;
    plan.finalValue = FinalOf(hold, plan.target - plan.initial, asked);
    // A judge that had decided apart from the trace can give a final value without any hold, and
    // then there is no interval to report.
    if (plan.finalValue && asked != nullptr && hold) {
        plan.restWithin = std::pair(hold->lowest, hold->highest);
    }
    // Asked even of a judge that does not apply to the rest: the stability of the loop is a
    // separate question.
    if (reachesEnd && judge != nullptr) {
        plan.loopUnstable = judge->LoopUnstable();
    }
}

}  // namespace

void SwingWatch::Add(float value)
{
    const double error = target_ - double{value};
    const int now = (error > 0.0) - (error < 0.0);
    // An error of exactly zero neither ends a half-swing nor changes the remembered sign: 0.2, 0,
    // 0.1 is still one swing, while 0.2, 0, −0.1 closes the first.
    if (now != 0 && sign_ != 0 && now != sign_) {
        // Shifts by nothing until the array is full, then drops the oldest peak so the new one
        // goes in the last slot. Both lines rely on `count_` from before its increment.
        std::shift_left(last_.begin(), last_.end(), count_ >= last_.size() ? 1 : 0);
        last_[std::min(count_, last_.size() - 1)] = peak_;
        ++count_;
        peak_ = 0.0;
    }
    sign_ = now != 0 ? now : sign_;
    peak_ = std::max(peak_, std::fabs(error));
}

// Four whole peaks give the three ratios needed: 0.10, 0.12, 0.14, 0.16 grows, as each is at least
// 1.1 times the one before. The swing under way is left out, since its peak may still rise.
bool SwingWatch::Grows() const
{
    if (count_ < last_.size()) {
        return false;
    }
    for (std::size_t i = 1; i < last_.size(); ++i) {
        if (!(last_[i] >= kSwingGrowth * last_[i - 1])) {
            return false;
        }
    }
    return true;
}

void MarkGrowing(StepMetrics& m)
{
    m.growing = true;
    m.overshoot.reset();
    m.settlingTime.reset();
}

double SwingWatch::LastPeak() const
{
    // Before the array is full the newest peak sits at `count_ - 1`, afterwards in the last slot.
    return count_ == 0 ? 0.0 : last_[std::min(count_, last_.size()) - 1];
}

bool SwingGrows(std::span<const float> values, double target)
{
    SwingWatch swing(target);
    for (const float value : values) {
        swing.Add(value);
    }
    return swing.Grows();
}

std::optional<StepMetrics> MeasureStep(std::span<const double> times, std::span<const float> values,
                                       double stepTime, double initial, double target)
{
    std::size_t begin = 0;
    // A sample exactly at `stepTime` belongs to the step.
    while (begin < times.size() && times[begin] < stepTime) {
        ++begin;
    }
    const std::optional<double> rest =
        FinalOf(HoldOfPoints(
                    times.size() - begin, [&](std::size_t i) { return times[begin + i]; },
                    [&](std::size_t i) { return values[begin + i]; }, target - initial),
                target - initial, nullptr);
    // The meter takes angles only here, so its effort figures and error integrals stay at zero
    // until `MeasureEffort` adds them.
    StepMeter meter(stepTime, initial, target, rest);
    for (std::size_t i = begin; i < times.size(); ++i) {
        meter.AddAngle(times[i], values[i]);
    }
    return meter.Result();
}

bool StepStretch::Takes(const TrendSample& sample)
{
    if (ended_) {
        return false;
    }
    // A change of mode ends the step without a cut time. It is tested before the setup, so a
    // sample that changes both reports no cut when the mode counts.
    if (sameMode_ && sample.ControlMode != first_.ControlMode) {
        ended_ = true;
        return false;
    }
    if (sample.setupChanges != first_.setupChanges) {
        // The change came after the last sample that still had the old setup.
        cut_ = last_.value_or(first_.time);
        ended_ = true;
        return false;
    }
    last_ = sample.time;
    return true;
}

namespace {

// Where entering feedback control puts an arm at `angle`: reduced into one turn.
double ReducedAngle(float angle)
{
    // A scratch state is run through the model's own mode entry, so the step starts from the angle
    // the model itself would produce. Only the angle is read back.
    ModelState s{};
    s.Angle = angle;
    try {
        EnterFeedbackMode(s);
    } catch (const ArithmeticFault&) {
        return angle;  // the reduction failed, and the angle stayed as it was
    }
    return s.Angle;
}

}  // namespace

StepFinder::StepFinder(const std::optional<TrendSample>& start, bool watchRest)
    : watchRest_(watchRest)
{
    if (start) {
        StepPlan plan;
        plan.start = start;
        plan.sameMode = false;
        plan.stepTime = start->time;
        plan.initial = start->Angle;
        whole_.emplace(Candidate{plan, StepStretch(*start, false), {}, 0});
        // The start is taken as a point at once, so a setup change already in the first sample is
        // cut at the start's time.
        whole_->stretch.Takes(*start);
        if (watchRest_) {
            whole_->rest.Add(start->time, start->Angle);
        }
    }
}

void StepFinder::Begin(std::optional<Candidate>& candidate, StepPlan plan, const TrendSample& first)
{
    plan.target = first.Setpoint;
    plan.stepTime = first.time;
    // Replaces any earlier candidate of the same kind, which keeps the memory bounded. `count_` is
    // still the index of `first`, as `Add` raises it last.
    candidate.emplace(Candidate{plan, StepStretch(first, true), {}, count_});
}

void StepFinder::Feed(std::optional<Candidate>& candidate, const TrendSample& sample)
{
    if (candidate && candidate->stretch.Takes(sample)) {
        // One past this sample. A refused sample leaves `end` where it was, which is how
        // `MeasureSamples` sees that a step stopped before the run did.
        candidate->plan.end = count_ + 1;
        if (watchRest_) {
            candidate->rest.Add(sample.time, sample.Angle);
        }
    }
}

void StepFinder::Add(const TrendSample& sample)
{
    // The start's own setpoint is not used: the target of the whole run is that of its first
    // sample.
    if (whole_ && count_ == 0) {
        whole_->plan.target = sample.Setpoint;
    }
    if (previous_ && sample.ControlMode == ControlMode::Feedback) {
        const Before& before = *previous_;
        // Entry into feedback is tested first, so a setpoint changed in the same sample belongs to
        // the entry and opens no second step.
        if (before.ControlMode != ControlMode::Feedback) {
            StepPlan plan;
            plan.first = count_;
            plan.initial = ReducedAngle(before.Angle);
            Begin(entry_, plan, sample);
        } else if (sample.Setpoint != before.Setpoint) {
            // Changes within the merge window of the one before are one step,
            // from the first of them.
            const bool merged = run_ && sample.time - runLatest_ <= kStepMergeWindow;
            if (merged) {
                // Only the target and the place of the latest change move; the first sample, step
                // time and initial angle stay those of the first change.
                run_->plan.target = sample.Setpoint;
                run_->at = count_;
            } else {
                StepPlan plan;
                plan.first = count_;
                plan.initial = before.Angle;
                Begin(run_, plan, sample);
            }
            // Updated on merged changes too, so the window runs from the latest change: a long
            // drag stays one step as long as no gap within it exceeds the window.
            runLatest_ = sample.time;
        }
    }
    // Fed after the candidates are opened, so the sample that opens a step is also its first
    // point.
    Feed(whole_, sample);
    Feed(run_, sample);
    Feed(entry_, sample);
    previous_ = Before{sample.Setpoint, sample.Angle, sample.ControlMode};
    ++count_;
}

std::optional<StepPlan> StepFinder::Plan(const RestJudge* judge) const
{
    const Candidate* latest = whole_ && count_ > 0 ? &*whole_ : nullptr;
    // The candidate with the later change wins. The whole run counts only when there was neither a
    // setpoint change nor an entry into feedback.
    if (run_ && (!entry_ || run_->at >= entry_->at)) {
        latest = &*run_;
    } else if (entry_) {
        latest = &*entry_;
    }
    if (latest == nullptr) {
        return std::nullopt;
    }
    StepPlan plan = latest->plan;
    // Without the watch the plan leaves unsettled, and the caller settles it from the samples it
    // keeps.
    if (watchRest_) {
        Settle(plan, latest->rest.Hold(plan.target - plan.initial), !latest->stretch.Ended(),
               judge);
    }
    return plan;
}

PlannedStep::PlannedStep(const StepPlan& plan) : plan_(plan)
{
    // The start lies before sample `first` and never comes through `Add`, so it is metered here,
    // ahead of all samples.
    if (plan.start) {
        Begin(*plan.start, false);
        meter_->Add(plan.start->time, plan.start->Angle, plan.start->AppliedVoltage,
                    plan.start->ControlMode);
    }
}

void PlannedStep::Begin(const TrendSample& first, bool sameMode)
{
    stretch_.emplace(first, sameMode);
    meter_.emplace(first.time, plan_.initial, plan_.target, plan_.finalValue);
    meter_->SetLoopUnstable(plan_.loopUnstable);
}

void PlannedStep::Add(std::size_t index, const TrendSample& sample)
{
    if (index < plan_.first) {
        return;
    }
    // The plan holds only the index of its first sample, so stretch and meter wait until that
    // sample arrives.
    if (!stretch_) {
        Begin(sample, plan_.sameMode);
    }
    if (stretch_->Takes(sample)) {
        meter_->Add(sample.time, sample.Angle, sample.AppliedVoltage, sample.ControlMode);
    }
}

std::optional<StepMetrics> PlannedStep::Result() const
{
    if (!meter_) {
        return std::nullopt;
    }
    auto m = meter_->Result();
    // The meter knows neither the cut nor the interval the rest depends on; they are filled in
    // from the stretch and the plan.
    if (m) {
        m->cutAt = stretch_->CutAt();
        m->restWithin = plan_.restWithin;
    }
    return m;
}

namespace {

// The latest step of the samples `at(from)` to `at(count − 1)`: two passes,
// the final value looked back for between them.
template <class At>
std::optional<StepMetrics> MeasureSamples(std::size_t from, std::size_t count, At at,
                                          const std::optional<TrendSample>& start,
                                          const RestJudge* judge)
{
    StepFinder finder(start, false);
    for (std::size_t i = from; i < count; ++i) {
        finder.Add(at(i));
    }
    auto plan = finder.Plan();
    if (!plan) {
        return std::nullopt;
    }
    // The step's points: its own start, if it has one, then its samples.
    const std::size_t own = plan->start ? 1 : 0;
    // If the stretch refused every sample, `end` is still 0, and an unguarded difference could
    // wrap around.
    const std::size_t points = own + (plan->end > plan->first ? plan->end - plan->first : 0);
    const auto point = [&](std::size_t k) -> const TrendSample& {
        // With a start of its own, point 0 is the start and point 1 is sample `first`; without
        // one, point 0 is that sample.
        return k < own ? *plan->start : at(from + plan->first + k - own);
    };
    const auto hold = HoldOfPoints(
        points, [&](std::size_t k) { return point(k).time; },
        [&](std::size_t k) { return point(k).Angle; }, plan->target - plan->initial);
    // The run goes on from its last sample: a step that ended before it cannot be continued.
    Settle(*plan, hold, plan->end == count - from, judge);
    // Built only after `Settle`, because it keeps its own copy of the plan and hands the final
    // value to the meter.
    PlannedStep step(*plan);
    for (std::size_t i = from + plan->first; i < count; ++i) {
        // The plan counts samples from `from`, so the index is shifted back to match.
        step.Add(i - from, at(i));
    }
    return step.Result();
}

}  // namespace

std::optional<StepMetrics> MeasureLatestStep(const TrendRecorder& recorder, const RestJudge* judge)
{
    const auto at = [&](std::size_t i) -> const TrendSample& { return recorder[i]; };
    const std::size_t from = recorder.ForwardFrom();
    const auto& origin = recorder.Origin();
    // The origin serves as start only if the first sample kept is the tick right after it. With
    // origin tick 0 and a first sample of tick 5, earlier samples are gone and the run is not
    // whole.
    const bool whole =
        origin && from == 0 && recorder.size() > 0 && recorder[0].tick == origin->tick + 1;
    return MeasureSamples(from, recorder.size(), at, whole ? origin : std::nullopt, judge);
}

std::optional<StepMetrics> MeasureRun(std::span<const TrendSample> samples,
                                      const TrendSample& start, const RestJudge* judge)
{
    const auto at = [&](std::size_t i) -> const TrendSample& { return samples[i]; };
    return MeasureSamples(0, samples.size(), at, start, judge);
}

namespace {

// The member is a template argument, so each instance is an ordinary function that fits the `read`
// pointer.
template <double StepMetrics::*field>
std::optional<double> Plain(const StepMetrics& m)
{
    return m.*field;
}

template <std::optional<double> StepMetrics::*field>
std::optional<double> Optional(const StepMetrics& m)
{
    return m.*field;
}

std::optional<double> Switchings(const StepMetrics& m)
{
    return m.switchings;
}

// Lives as long as the program, so spans and pointers handed out below stay valid. The order here
// is the order `MetricFields` gives.
constexpr MetricField kMetricFields[] = {
    {{figure::kStepFrom}, Plain<&StepMetrics::initial>},
    {{figure::kStepTo}, Plain<&StepMetrics::target>},
    {{figure::kStepAt}, Plain<&StepMetrics::stepTime>},
    {{figure::kRiseTime}, Optional<&StepMetrics::riseTime>},
    {{figure::kOvershoot}, Optional<&StepMetrics::overshoot>},
    {{figure::kSettlingTime}, Optional<&StepMetrics::settlingTime>},
    {{figure::kSteadyStateError}, Optional<&StepMetrics::steadyStateError>},
    {{figure::kIae}, Plain<&StepMetrics::iae>},
    {{figure::kItae}, Plain<&StepMetrics::itae>},
    {{figure::kEffortAbs}, Plain<&StepMetrics::effortAbs>},
    {{figure::kEffortSquared}, Plain<&StepMetrics::effortSquared>},
    {{figure::kPeakVoltage}, Plain<&StepMetrics::peakVoltage>},
    {{figure::kSwitchings}, Switchings},
};

}  // namespace

std::span<const MetricField> MetricFields()
{
    return kMetricFields;
}

const MetricField* FindMetric(std::string_view key)
{
    for (const MetricField& field : kMetricFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

// An unknown key, absent metrics and a figure the response does not have all give an empty result;
// `FindMetric` tells the first apart.
std::optional<double> MetricValue(const std::optional<StepMetrics>& metrics, std::string_view key)
{
    const MetricField* field = FindMetric(key);
    if (!metrics || field == nullptr) {
        return std::nullopt;
    }
    return field->read(*metrics);
}

}  // namespace pidmodel
