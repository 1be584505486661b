// One table of figures: every family's figure has its row there, once, and
// the lists each reader takes are the ones the README documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "analysis/frequency.h"
#include "analysis/tune.h"
#include "core/disturbance.h"
#include "core/figures.h"
#include "core/stepmetrics.h"

namespace pidmodel {
namespace {

// Copies the keys of a field list in the list's own order, repeats included. The first test uses
// it to look up each family's fields in the shared table; the second compares its result with a
// written-out list, so there a moved key fails as surely as a missing one.
template <class Fields>
std::vector<std::string> KeysOf(const Fields& fields)
{
    std::vector<std::string> keys;
    for (const auto& field : fields) {
        keys.emplace_back(field.key);
    }
    return keys;
}

TEST(Figures, EachFamilysFigureHasOneRowWithItsNameAndFamily)
{
    // A multiset keeps repeats, so a key with two rows counts 2 and fails the check for exactly 1
    // below; a plain set would hide the second row.
    std::multiset<std::string> keys;
    for (const Figure& figure : Figures()) {
        keys.emplace(figure.key);
        EXPECT_FALSE(figure.name.empty()) << figure.key;
    }
    const struct {
        std::vector<std::string> keys;
        std::vector<FigureFamily> families;
    } families[] = {
        {KeysOf(MetricFields()), {FigureFamily::Step}},
        {KeysOf(MarginFields()), {FigureFamily::Margin}},
        {KeysOf(DisturbanceFields()), {FigureFamily::Disturbance, FigureFamily::Noise}},
    };
    for (const auto& family : families) {
        for (const std::string& key : family.keys) {
            EXPECT_EQ(keys.count(key), 1u) << key;
            const Figure* figure = FindFigure(key);
            // Fatal, unlike the checks around it, because the next line dereferences the pointer.
            ASSERT_NE(figure, nullptr) << key;
            EXPECT_NE(std::find(family.families.begin(), family.families.end(), figure->family),
                      family.families.end())
                << key;
        }
    }
}

// The lists as the README documents them: --metrics' keys, the goals a
// challenge may set, and the margins a search may ask for.
TEST(Figures, TheReadersListsAreTheDocumentedOnes)
{
    const std::vector<std::string> metrics = {
        "stepFrom_rad",      "stepTo_rad",           "stepAt_s",  "riseTime_s",  "overshoot_pct",
        "settlingTime_s",    "steadyStateError_rad", "iae_rad_s", "itae_rad_s2", "effortAbs_Vs",
        "effortSquared_V2s", "peakVoltage_V",        "switchings"};
    // Order counts here: the same thirteen keys in another sequence would fail.
    EXPECT_EQ(KeysOf(MetricFields()), metrics);
    const std::vector<std::string> goals = {
        "riseTime_s",  "overshoot_pct", "settlingTime_s",    "steadyStateError_rad", "iae_rad_s",
        "itae_rad_s2", "effortAbs_Vs",  "effortSquared_V2s", "peakVoltage_V"};
    // Only the membership of the goals matters, so both lists are sorted before they are compared;
    // a key listed twice would still show.
    std::vector<std::string> challengeGoals = FigureKeys(&Figure::goal);
    std::sort(challengeGoals.begin(), challengeGoals.end());
    std::vector<std::string> documented = goals;
    std::sort(documented.begin(), documented.end());
    EXPECT_EQ(challengeGoals, documented);
    const std::vector<std::string>& tune = TuneKeys();
    // A sample rather than the whole list: further keys may join the tunable ones without failing
    // this test.
    for (const char* key : {"switchings", "phaseMargin_deg", "sensitivityPeak", "peakDeviation_rad",
                            "voltageNoise_V"}) {
        EXPECT_NE(std::find(tune.begin(), tune.end(), key), tune.end()) << key;
    }
    for (const char* key : {"stepFrom_rad", "stepAt_s", "torqueToAnglePeak_rad_per_Nm"}) {
        EXPECT_EQ(std::find(tune.begin(), tune.end(), key), tune.end()) << key;
    }
    // The direction goes by key: more margin is better, while a peak or an overshoot is better
    // small.
    EXPECT_TRUE(LargerIsBetter("phaseMargin_deg"));
    EXPECT_TRUE(LargerIsBetter("gainMargin_dB"));
    EXPECT_FALSE(LargerIsBetter("sensitivityPeak"));
    EXPECT_FALSE(LargerIsBetter("overshoot_pct"));
}

}  // namespace
}  // namespace pidmodel
