// A share of designs as a person reads it: never 0 where some pass.
#include <gtest/gtest.h>

#include "display/qtext.h"

namespace pidmodel {
namespace {

TEST(SharePercent, AShareAboveNoneNeverReadsAsNone)
{
    const struct {
        std::size_t part;
        std::size_t whole;
        const char* shown;
    } cases[] = {
        {46, 132651, "0.035"},  // 0.03468 %
        {1, 2601, "0.038"},     // 0.03845 %
        {5, 1000, "0.5"},      {354, 1000, "35.4"}, {2601, 2601, "100.0"},
        {0, 132651, "0.0"},    {0, 0, "0.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SharePercent(c.part, c.whole), QString(c.shown)) << c.part << " of " << c.whole;
    }
}

}  // namespace
}  // namespace pidmodel
