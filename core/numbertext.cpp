#include "numbertext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace pidmodel {
namespace {

// Significant digits a single is shown with.
constexpr int kDigits = 7;
// Decimal exponents shown without an exponent part: 0.0001 up to 9999999.
constexpr int kLowestFixedExponent = -4;
constexpr int kHighestFixedExponent = 6;

// Digits and decimal exponent of |value| rounded to kDigits significant digits.
struct Decimal {
    std::string digits;  // kDigits digits, the first non-zero
    int exponent = 0;    // value = d.ddddddd × 10^exponent
};

Decimal RoundToDigits(float value)
{
    std::array<char, 32> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(double{value}),
                      std::chars_format::scientific, kDigits - 1);
    const std::string text(buffer.data(), result.ptr);  // "d.dddddde±xx"
    const auto e = text.find('e');
    Decimal decimal;
    decimal.digits = text.substr(0, 1) + text.substr(2, e - 2);
    decimal.exponent = std::atoi(text.c_str() + e + 1);
    return decimal;
}

std::string StripTrailingZeros(std::string digits)
{
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    return digits;
}

std::string FixedText(const std::string& digits, int exponent)
{
    if (exponent < 0) {
        return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        return digits + std::string(whole - digits.size(), '0');
    }
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string ExponentText(const std::string& digits, int exponent)
{
    std::string text(1, digits.front());
    if (digits.size() > 1) {
        text.push_back('.');
        text.append(digits, 1);
    }
    const int magnitude = std::abs(exponent);
    text.append(exponent < 0 ? "E-" : "E+");
    if (magnitude < 10) {
        text.push_back('0');
    }
    text.append(std::to_string(magnitude));
    return text;
}

// Reads a text while skipping the blanks, tabs and line feeds in it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    [[nodiscard]] char Peek()
    {
        SkipBlanks();
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    void Next() { ++at_; }
    bool Accept(char c)
    {
        if (Peek() != c) {
            return false;
        }
        Next();
        return true;
    }
    bool AcceptEither(char lower, char upper) { return Accept(lower) || Accept(upper); }

private:
    void SkipBlanks()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Converts a clean digit string with std::from_chars; out of range gives
// ±infinity when `overflows`, else a zero of the sign.
double Convert(const std::string& clean, std::chars_format format, bool negative, bool overflows)
{
    double value = 0.0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value, format);
    if (result.ec == std::errc::result_out_of_range) {
        value = overflows ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

// Hex digits (4 bits each) of a value given in octal digits (3 bits each).
std::string OctalToHex(const std::string& octal)
{
    std::string bits;
    for (const char c : octal) {
        const int d = c - '0';
        bits += {static_cast<char>('0' + ((d >> 2) & 1)), static_cast<char>('0' + ((d >> 1) & 1)),
                 static_cast<char>('0' + (d & 1))};
    }
    bits.insert(0, (4 - bits.size() % 4) % 4, '0');
    std::string hex;
    for (std::size_t i = 0; i < bits.size(); i += 4) {
        const int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                           (bits[i + 3] - '0');
        hex += "0123456789abcdef"[nibble];
    }
    return hex;
}

// "&H…" or "&O…" after the "&": an integer in base 16 or 8.
double ParseRadixInteger(Reader& reader)
{
    const bool hex = reader.AcceptEither('h', 'H');
    if (!hex && !reader.AcceptEither('o', 'O')) {
        return 0.0;
    }
    std::string digits = "0";
    for (char c = reader.Peek(); hex ? HexDigitValue(c) >= 0 : (c >= '0' && c <= '7');
         c = reader.Peek()) {
        digits += c;
        reader.Next();
    }
    return Convert(hex ? digits : OctalToHex(digits), std::chars_format::hex, false, true);
}

// Decimal exponents beyond this are equivalent to it for any digit count a
// text can hold in memory, and keep the exponent arithmetic from overflowing.
constexpr long long kExponentLimit = 1'000'000'000LL;

double ParseDecimal(Reader& reader)
{
    const bool negative = reader.Accept('-');
    if (!negative) {
        reader.Accept('+');
    }
    std::string digits;        // significant digits, from the first non-zero one
    long long pointShift = 0;  // how many of them, and of the zeros before them, follow the point
    bool point = false;
    for (char c = reader.Peek(); IsDigit(c) || (c == '.' && !point); c = reader.Peek()) {
        reader.Next();
        if (c == '.') {
            point = true;
            continue;
        }
        if (point) {
            ++pointShift;
        }
        if (!digits.empty() || c != '0') {
            digits += c;
        }
    }
    if (digits.empty()) {
        return negative ? -0.0 : 0.0;
    }
    long long exponent = 0;
    if (reader.AcceptEither('e', 'E')) {
        const bool negativeExponent = reader.Accept('-');
        if (!negativeExponent) {
            reader.Accept('+');
        }
        for (char c = reader.Peek(); IsDigit(c); c = reader.Peek()) {
            reader.Next();
            exponent = std::min(exponent * 10 + (c - '0'), kExponentLimit);
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    // The value is 0.digits × 10^(leading), so its magnitude order is `leading`.
    const long long leading = static_cast<long long>(digits.size()) - pointShift + exponent;
    const std::string clean = "0." + digits + "e" + std::to_string(leading);
    return Convert(clean, std::chars_format::general, negative, leading > 0);
}

}  // namespace

std::string FormatNumber(float value)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    if (value == 0.0f) {
        return "0";
    }
    const Decimal decimal = RoundToDigits(value);
    const std::string digits = StripTrailingZeros(decimal.digits);
    const bool fixed =
        decimal.exponent >= kLowestFixedExponent && decimal.exponent <= kHighestFixedExponent;
    const std::string magnitude =
        fixed ? FixedText(digits, decimal.exponent) : ExponentText(digits, decimal.exponent);
    return value < 0 ? "-" + magnitude : magnitude;
}

double ParseNumber(std::string_view text)
{
    Reader reader(text);
    if (reader.Accept('&')) {
        return ParseRadixInteger(reader);
    }
    return ParseDecimal(reader);
}

namespace {

template <class Real>
void AppendShortest(std::string& text, Real value)
{
    std::array<char, 40> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    text.append(buffer.data(), result.ptr);
}

}  // namespace

void AppendExactText(std::string& text, double value)
{
    AppendShortest(text, value);
}

void AppendExactText(std::string& text, float value)
{
    AppendShortest(text, value);
}

std::string ExactText(double value)
{
    std::string text;
    AppendShortest(text, value);
    return text;
}

std::string ExactText(float value)
{
    std::string text;
    AppendShortest(text, value);
    return text;
}

int TickDecimals(double tick)
{
    constexpr int kMostDecimals = 6;
    if (!(tick > 0.0) || !std::isfinite(tick)) {
        return 2;
    }
    // A stored tick is a single: 0.04 is 0.039999999, so compare to its precision.
    constexpr double kSingleTolerance = 1e-6;
    double scaled = tick;
    for (int decimals = 0; decimals < kMostDecimals; ++decimals, scaled *= 10.0) {
        const double whole = std::round(scaled);
        if (whole >= 1.0 && std::abs(scaled - whole) <= kSingleTolerance * scaled) {
            return decimals;
        }
    }
    return kMostDecimals;
}

}  // namespace pidmodel
