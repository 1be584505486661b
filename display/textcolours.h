// The colours the plots write text in, each beside the ground it is written
// on: one table, so that every text is held to a contrast of at least 4.5:1
// (WCAG 2's ratio for text) against its ground.
#pragma once

#include <QRgb>

#include <string_view>

namespace pidmodel {

namespace textcolour {
inline constexpr QRgb kTick = 0x595959;        ///< the axes' numbers
inline constexpr QRgb kRegionNote = 0xA03C20;  ///< "settled by here", the voltage limit's label
inline constexpr QRgb kSpecNote = 0x4E4E6E;    ///< the z-plane's ζ and ωn lines' numbers
inline constexpr QRgb kNote = 0x604000;        ///< the trend's note, on its yellow box
inline constexpr QRgb kText = 0x000000;        ///< titles, legends and readouts
}  // namespace textcolour

namespace ground {
inline constexpr QRgb kTrend = 0xFFFFFF;    ///< the trend's and the Tune chart's plots
inline constexpr QRgb kChart = 0xF4F4F4;    ///< the lab's charts around their plots
inline constexpr QRgb kNoteBox = 0xFFF4C0;  ///< the trend's note box
/// The tints laid over the trend's white: the goals' regions (their union,
/// once) and the voltage limit's band, which may lie over each other.
inline constexpr QRgb kRegionTint = qRgba(0xD0, 0x30, 0x20, 0x16);
inline constexpr QRgb kLimitTint = qRgba(0xE0, 0x60, 0x30, 0x18);
}  // namespace ground

struct TextOnGround {
    std::string_view where;
    QRgb text;
    QRgb ground;             ///< opaque
    QRgb tints[2] = {0, 0};  ///< laid over the ground in turn; 0 for none
};

/// Every text colour on every ground it is written on.
inline constexpr TextOnGround kTextOnGround[] = {
    {"the trend's axis numbers", textcolour::kTick, ground::kTrend},
    {"a chart's axis numbers", textcolour::kTick, ground::kChart},
    {"a chart's axis numbers", textcolour::kTick, ground::kTrend},
    {"a region's note", textcolour::kRegionNote, ground::kTrend, {ground::kRegionTint, 0}},
    {"a region's note in the limit's band",
     textcolour::kRegionNote,
     ground::kTrend,
     {ground::kRegionTint, ground::kLimitTint}},
    {"the voltage limit's label", textcolour::kRegionNote, ground::kTrend, {ground::kLimitTint, 0}},
    {"the z-plane's ζ and ωn", textcolour::kSpecNote, ground::kChart},
    {"the z-plane's ζ and ωn", textcolour::kSpecNote, ground::kTrend},
    {"the trend's note", textcolour::kNote, ground::kNoteBox},
    {"titles and legends", textcolour::kText, ground::kChart},
};

}  // namespace pidmodel
