// Small pieces of text the host shares: names compared in any case (functions, arguments and variables
// in scripts, format names, file extensions) and durations as reports write them.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace frameserve {

inline char LowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

inline std::string Lowercase(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerChar);
  return lower;
}

inline bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

// "1:02:03" for 3723 seconds, or with decimals places of a second: "1:02:03.500". Hours grow past 99.
std::string FormatDuration(double seconds, int decimals = 0);

}  // namespace frameserve
