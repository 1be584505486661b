// The names the scenario files use beside the core's field tables: read and
// written alike.
#pragma once

namespace pidmodel {

/// The keys of a change, at the top of a file and in an event.
inline constexpr const char* kChangeKeys[] = {"motor",       "gains", "springLoad",
                                              "gravityLoad", "mode",  "setpoint",
                                              "motorSwitch", "loop",  "kick"};

}  // namespace pidmodel
