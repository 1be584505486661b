// The plots' pieces: polylines clipped to the box, labels placed apart, and
// ghosts placed over the latest step.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>

#include "core/motorfields.h"
#include "core/trendrecorder.h"
#include "display/markerlayout.h"
#include "display/polylineclip.h"
#include "display/trendghosts.h"
#include "display/zplanechart.h"

namespace pidmodel {
namespace {

const PlotBox kBox{0, 0, 100, 50};

bool InBox(const PlotPoint& p)
{
    constexpr double e = 1e-9;
    return p.x >= kBox.left - e && p.x <= kBox.right + e && p.y >= kBox.top - e &&
           p.y <= kBox.bottom + e;
}

struct ClipCase {
    const char* name;
    std::vector<PlotPoint> points;
    std::vector<std::vector<PlotPoint>> parts;
};

TEST(ClipPolyline, KeepsWhatLiesInsideAndCutsAtTheEdges)
{
    const double nan = std::nan("");
    const ClipCase cases[] = {
        {"inside", {{10, 10}, {20, 20}, {30, 10}}, {{{10, 10}, {20, 20}, {30, 10}}}},
        {"leaves and comes back",
         {{50, 25}, {150, 25}, {50, 40}},
         {{{50, 25}, {100, 25}}, {{100, 32.5}, {50, 40}}}},
        {"crosses from far away", {{-1e300, 25}, {1e300, 25}}, {{{0, 25}, {100, 25}}}},
        {"wholly outside", {{-10, -10}, {-20, 60}, {200, 200}}, {}},
        {"broken by a nan",
         {{10, 10}, {nan, 10}, {20, 20}, {30, 30}},
         {{{10, 10}}, {{20, 20}, {30, 30}}}},
        {"broken by infinity", {{10, 10}, {INFINITY, 10}, {20, 20}}, {{{10, 10}}, {{20, 20}}}},
    };
    for (const ClipCase& c : cases) {
        EXPECT_EQ(ClipPolyline(c.points, kBox), c.parts) << c.name;
    }
}

// Random curves far beyond the box: every part lies in it.
TEST(ClipPolyline, EveryPartLiesInTheBox)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> far(-1e12, 1e12);
    std::uniform_real_distribution<double> near(-20, 120);
    for (int run = 0; run < 200; ++run) {
        std::vector<PlotPoint> points;
        for (int i = 0; i < 50; ++i) {
            points.push_back(run % 2 ? PlotPoint{far(random), far(random)}
                                     : PlotPoint{near(random), near(random)});
        }
        for (const auto& part : ClipPolyline(points, kBox)) {
            for (const PlotPoint& p : part) {
                ASSERT_TRUE(InBox(p)) << p.x << ", " << p.y;
            }
        }
    }
}

// Whether a curve meets a box, without its parts: as the clip says, for
// random curves near the box, far beyond it, broken by NaN, and ending on
// its edges.
TEST(PolylineMeets, AnswersAsTheClipDoes)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> near(-20, 120);
    std::uniform_real_distribution<double> far(-1e9, 1e9);
    const double edges[] = {0.0, 100.0, -1e-7, 100.0 + 1e-7};
    std::uniform_int_distribution<int> kind(0, 9);
    for (int run = 0; run < 2000; ++run) {
        std::vector<PlotPoint> points;
        for (int i = 0; i < 12; ++i) {
            const int k = kind(random);
            const auto coordinate = [&] {
                return k < 5 ? near(random) : k < 7 ? far(random) : edges[std::size_t(k - 7)];
            };
            points.push_back(k == 9 && i % 5 == 4 ? PlotPoint{std::nan(""), 0.0}
                                                  : PlotPoint{coordinate(), coordinate()});
        }
        const double left = near(random);
        const double top = near(random);
        const PlotBox box{left, top, left + 6.0, top + 3.0};
        EXPECT_EQ(PolylineMeets(points, box), !ClipPolyline(points, box).empty()) << run;
    }
}

// Hundreds of markers close together: no two labels on a row overlap, none
// passes an edge, and those left out leave room for none.
TEST(PlaceLabels, NeverOverlapsNorPassesTheEdges)
{
    std::mt19937 random(5);
    std::vector<int> columns;
    std::vector<int> widths;
    for (int i = 0; i < 300; ++i) {
        columns.push_back(static_cast<int>(random() % 700));
        widths.push_back(20 + static_cast<int>(random() % 90));
    }
    std::sort(columns.begin(), columns.end());
    const std::vector<LabelPlace> places = PlaceLabels(columns, widths, 0, 700, 4);
    int shown = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i].shown) {
            continue;
        }
        ++shown;
        EXPECT_GE(places[i].left, 0);
        EXPECT_LE(places[i].left + widths[i], 700);
        for (std::size_t j = 0; j < i; ++j) {
            if (places[j].shown && places[j].row == places[i].row) {
                const bool apart = places[i].left >= places[j].left + widths[j] ||
                                   places[j].left >= places[i].left + widths[i];
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
    }
    EXPECT_GT(shown, 4);
    // A label at the right edge goes left of its line.
    const auto edge = PlaceLabels({695}, {60}, 0, 700, 4);
    ASSERT_TRUE(edge[0].shown);
    EXPECT_EQ(edge[0].left + 60 + 3, 695);
}

// A point's label goes to the first corner no curve crosses and that lies
// in the plot, or nowhere.
TEST(ClearPlace, PutsALabelWhereNoCurveCrossesIt)
{
    const PlotBox plot{0, 0, 200, 200};
    const PlotPoint anchor{100, 100};
    const std::vector<PlotPoint> belowRight = {{110, 90}, {150, 130}};
    const std::vector<PlotPoint> below = {{40, 110}, {160, 110}};
    struct Case {
        const char* name;
        std::vector<std::vector<PlotPoint>> curves;
        PlotPoint anchor;
        std::optional<PlotPoint> topLeft;
    };
    const Case cases[] = {
        {"nothing near", {}, anchor, PlotPoint{104, 104}},
        {"a curve below right", {belowRight}, anchor, PlotPoint{66, 104}},
        {"a curve all along below", {below}, anchor, PlotPoint{104, 86}},
        {"at the right edge", {}, {190, 100}, PlotPoint{156, 104}},
        {"hemmed in", {{{90, 0}, {90, 200}}, {{110, 0}, {110, 200}}}, anchor, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto box = ClearPlace(c.anchor, 30, 10, c.curves, plot);
        ASSERT_EQ(box.has_value(), c.topLeft.has_value()) << c.name;
        if (box) {
            EXPECT_EQ((PlotPoint{box->left, box->top}), *c.topLeft) << c.name;
            for (const auto& curve : c.curves) {
                EXPECT_TRUE(ClipPolyline(curve, *box).empty()) << c.name;
            }
        }
    }
}

// A ghost is drawn over the latest step from its start to its end: its
// own step's way becomes the live step's, so an upward run never reads as
// the answer to a downward step.
// Labels at one point (ζ 0.1 and ωn 20 where their lines meet the circle)
// go to its four sides in turn, never over one another; a fifth has no room.
TEST(ClearOfLabels, TakesTheFirstCornerNoLabelMeets)
{
    const QSizeF size(40, 12);
    std::vector<QRectF> taken;
    const QRectF expected[] = {
        {103, 85, 40, 12}, {103, 103, 40, 12}, {57, 85, 40, 12}, {57, 103, 40, 12}};
    for (const QRectF& corner : expected) {
        const auto box = ClearOfLabels(QPointF(100, 100), size, taken);
        ASSERT_TRUE(box);
        EXPECT_EQ(*box, corner);
        taken.push_back(*box);
    }
    EXPECT_FALSE(ClearOfLabels(QPointF(100, 100), size, taken));
    // Far enough from the rest, a label takes its first place again.
    EXPECT_EQ(ClearOfLabels(QPointF(300, 100), size, taken), QRectF(303, 85, 40, 12));
}

TEST(GhostPlacement, AGhostIsDrawnScaledToTheLatestStep)
{
    StepMetrics down;
    down.stepTime = 40.0;
    down.initial = 1.5;
    down.target = 0.0;
    struct Case {
        const char* name;
        GhostRun ghost;
        std::optional<StepMetrics> latest;
        double at;
        bool scaled;
        std::pair<double, double> ends;  // where its step's start and end are drawn
    };
    const Case cases[] = {
        {"upward over downward", {{{}, {}, false, 0.0, 1.5}, {}, {}}, down, 40.0, true, {1.5, 0.0}},
        {"half the way, elsewhere",
         {{{}, {}, false, 2.0, 2.75}, {}, {}},
         down,
         40.0,
         true,
         {1.5, 0.0}},
        {"the same step", {{{}, {}, false, 1.5, 0.0}, {}, {}}, down, 40.0, false, {1.5, 0.0}},
        {"no step of its own", {{{}, {}, false, 1.0, 1.0}, {}, {}}, down, 40.0, false, {1.0, 1.0}},
        {"a branch's old future", {{{}, {}, true, 0.0, 0.0}, {}, {}}, down, 0.0, false, {0.0, 0.0}},
        {"before any step",
         {{{}, {}, false, 0.0, 1.5}, {}, {}},
         std::nullopt,
         12.0,
         false,
         {0.0, 1.5}},
    };
    for (const Case& c : cases) {
        const GhostPlacement place = PlaceGhost(c.ghost, c.latest, 12.0);
        EXPECT_EQ(place.at, c.at) << c.name;
        EXPECT_EQ(place.Scaled(), c.scaled) << c.name;
        EXPECT_DOUBLE_EQ(place.Angle(c.ghost.trace.stepFrom), c.ends.first) << c.name;
        EXPECT_DOUBLE_EQ(place.Angle(c.ghost.trace.stepTo), c.ends.second) << c.name;
    }
}

}  // namespace
}  // namespace pidmodel
