// Numbers as the user reads and types them.
#pragma once

#include <string>
#include <string_view>

namespace pidmodel {

/// The shortest text that gives `value` to at most 7 significant digits, with
/// no trailing zeros or point: 20 → "20", 0.04f → "0.04", -0.5f → "-0.5".
/// Magnitudes from 1E+07 up or below 0.0001 use an exponent: "1.5E-05",
/// "1E+07". Non-finite values read "Infinity", "-Infinity" and "NaN".
std::string FormatNumber(float value);

/// The shortest text that reads back as exactly `value`: "0.04", "1e+39",
/// "inf", "nan". For the CSV and the files the program writes.
std::string ExactText(double value);
std::string ExactText(float value);
/// `ExactText(value)` appended to `text`, with no string made between.
void AppendExactText(std::string& text, double value);
void AppendExactText(std::string& text, float value);

/// The decimals that show a model time on a grid of `tick` seconds to the
/// tick's precision: 2 for 0.04 s, 3 for 0.001 s, 0 for 1 s; at most 6. A
/// tick that is not a positive finite number gives 2.
int TickDecimals(double tick);

/// The leading number of `text`, never failing: blanks, tabs and line feeds
/// are skipped anywhere before or inside it; an optional sign, digits with at
/// most one ".", an optional exponent "E"/"e" with optional sign; or "&H" hex
/// and "&O" octal integers. No leading number gives 0; a number beyond the
/// double range gives an infinity of its sign.
double ParseNumber(std::string_view text);

}  // namespace pidmodel
