// Feeds arbitrary text to the number reader and checks what it promises:
// it never fails, and a finite single it gives is shown as text that reads
// back to the same seven-digit value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/numbertext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = pidmodel::ParseNumber(text);
    const float single = static_cast<float>(value);
    if (!std::isfinite(single)) {
        return 0;
    }
    const auto shown = pidmodel::FormatNumber(single);
    const auto again = static_cast<float>(pidmodel::ParseNumber(shown));
    if (pidmodel::FormatNumber(again) != shown) {
        std::abort();
    }
    return 0;
}
