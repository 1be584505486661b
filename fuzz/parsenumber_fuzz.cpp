// Feeds arbitrary text to the number reader and checks what it promises:
// it never fails, and a finite single it gives is shown as text that reads
// back to within one unit of the seventh significant digit. (Seven digits do
// not always name the same single again: 1.00000006E+28 shows as 1E+28, whose
// nearest single is 9.99999944E+27.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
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
    const double tolerance = std::fmax(1e-6 * std::fabs(double{single}),
                                       double{std::numeric_limits<float>::denorm_min()});
    if (!(std::fabs(double{again} - double{single}) <= tolerance)) {
        std::abort();
    }
    return 0;
}
