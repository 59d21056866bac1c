/*
 * Formats a duration by rounding it to whole units of a tenth, hundredth and so on of a second,
 * then splitting those into hours, minutes, seconds and fraction.
 */
#include "frameserver/env/text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace frameserve {

std::string FormatDuration(double seconds, int decimals) {
  int64_t per_second = 1;
  for (int i = 0; i < decimals; ++i) per_second *= 10;
  // Rounding before the split carries into the seconds: 59.9996 at 3 decimals is 60000 units,
  // "0:01:00.000".
  const auto units = static_cast<int64_t>(std::llround(seconds * static_cast<double>(per_second)));
  const int64_t whole = units / per_second;
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", whole / 3600,
                                   static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
  if (decimals > 0)
    std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%0*d", decimals,
                  static_cast<int>(units % per_second));
  return text;
}

}  // namespace frameserve
