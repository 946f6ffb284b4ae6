#pragma once
// Number texts of the layout description, read and written with the C conventions whatever
// locale the host has set (a comma locale must not change what "0.5" means).
#include <cstdint>
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

// Fixed notation with six decimals, as the C format "%f" writes it: 400 gives "400.000000".
std::string FormatFixedSix(double value);

// The text as one double in the manner of std::stod (leading white space, decimal, exponent or
// hexadecimal notation, inf, nan), true only when the number takes up the whole text and is in
// range.
bool ReadWholeDouble(const std::string& text, double& value);

// The leading number of the text as C atof reads it: 0 without one, +-inf beyond range.
double ReadLeadingDouble(const char* text);

// The leading decimal integer of the text as C strtol reads it (white space, sign, digits; 0
// without digits). `overflow` is set when the digits do not fit 64 bits; the value is then
// the nearest limit.
int64_t ReadLeadingInteger(const char* text, bool& overflow);

// Reads a number that begins with a digit or '.' (no sign, no white space) at `text`; returns
// the count of characters taken, 0 when there is no such number.
int ReadUnsignedNumber(const char* text, double& value);

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
