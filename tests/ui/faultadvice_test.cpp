/*
 * Checks the advice text for arithmetic faults, one table row at a time. A row alters a freshly
 * started model, and the test builds a fault for the row's field without running the simulation,
 * then looks for phrases that must and must not occur in the description. The text therefore
 * depends only on the fault, the state and the context given.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui/faultadvice.h"

namespace pidmodel {
namespace {

// One row of the table. `setUp` changes the started state, and `name` becomes the end of the
// test's name, so it must be unique and hold only letters, digits or underscores.
struct AdviceCase {
    const char* name;
    std::function<void(ModelState&)> setUp;
    ModelField field;
    FaultContext context;
    std::vector<const char*> says;
    std::vector<const char*> doesNotSay;
};

class FaultAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(FaultAdvice, NamesWhatFailedWhatRunsAndTheCause)
{
    const AdviceCase& c = GetParam();
    ModelState state{};
    // Start-up values come first, so that a row sets only what it is about and its change is not
    // overwritten.
    StartUp(state);
    c.setUp(state);
    // The kind is Overflow for each row, even where a zero is the cause: the rows tell causes
    // apart by the state, not by the kind.
    const QString text =
        DescribeFault(ArithmeticFault(FaultKind::Overflow, c.field), state, c.context);
    for (const char* part : c.says) {
        EXPECT_TRUE(text.contains(part)) << part << "\n in: " << text.toStdString();
    }
    for (const char* part : c.doesNotSay) {
        EXPECT_FALSE(text.contains(part)) << part << "\n in: " << text.toStdString();
    }
}

// The advice for when no particular cause is found. Rows with a cause of their own forbid it; the
// row whose huge voltage is not in use requires it.
const char* const kGeneric = "Lower the integration time or the gains";

// The numbers sit at the edges of float. 1e-40 is below the smallest normal float, about 1.18e-38,
// so it is held with fewer digits and shown as 9.999946E-41. 3.4e38 is just under the largest
// float, about 3.403e38: still finite, but doubling it overflows.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultAdvice,
    ::testing::Values(
        AdviceCase{"ZeroInertia",
                   [](ModelState& s) { s.InertialMoment = 0.0f; },
                   ModelField::AngularAcceleration,
                   FaultContext::Tick,
                   {"The simulation stopped: the inertial moment is 0", "Change Motor Properties"},
                   {kGeneric}},
        AdviceCase{"TinyInertia",
                   [](ModelState& s) { s.InertialMoment = 1e-40f; },
                   ModelField::AngularAcceleration,
                   FaultContext::Tick,
                   {"the inertial moment, 9.999946E-41, is so small"},
                   {kGeneric}},
        AdviceCase{"HugeDcVoltageInOnOffControl",
                   [](ModelState& s) {
                       // On/off mode makes the voltage a cause worth naming. The next row sets the
                       // same DC voltage without this mode, and there the text must not mention
                       // it.
                       s.ControlMode = ControlMode::OnOff;
                       s.DcVoltage = s.OnOffVoltage = 3.4e38f;
                   },
                   ModelField::AngularVelocity,
                   FaultContext::Tick,
                   {"the DC voltage, 3.4E+38 V,", "overflow in AngularVelocity"},
                   {kGeneric}},
        AdviceCase{"HugeDcVoltageUnusedInFeedback",
                   [](ModelState& s) { s.DcVoltage = 3.4e38f; },
                   ModelField::AngularVelocity,
                   FaultContext::Tick,
                   {kGeneric},
                   {"DC voltage"}},
        AdviceCase{"ZeroIntegrationTime",
                   [](ModelState& s) { s.IntegrationTime = 0.0f; },
                   ModelField::DerivativeTerm,
                   FaultContext::Tick,
                   {"the integration time is 0"},
                   {kGeneric}},
        AdviceCase{"NegativeFrictionAndLongStep",
                   [](ModelState& s) {
                       // Two causes at once: the text has to name both, not stop at the first.
                       s.FrictionConstant = -50.0f;
                       s.IntegrationTime = 100.0f;
                   },
                   ModelField::Angle,
                   FaultContext::Tick,
                   {"friction constant, -50, is negative", "integration time, 100 s,"},
                   {kGeneric}},
        AdviceCase{"FeedbackEntryGoesOn",
                   [](ModelState& s) { s.Angle = 3e9f; },
                   ModelField::Angle,
                   FaultContext::FeedbackEntry,
                   {"Feedback control is on", "3E+09 rad", "The simulation goes on"},
                   {"The simulation stopped"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pidmodel
