/*
 * Writes a SyncReport either as one-line JSON or as a table for a person. Every number goes
 * through Format, which snaps values that would print as negative zero to zero. SyncText
 * dereferences the median and worst offsets once events exist, relying on PairEvents setting both
 * whenever it records an event.
 */
#include "frameserver/sync/sync_text.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "frameserver/env/text.h"

namespace frameserve {
namespace {

// value with the decimals of format; a value that rounds to zero prints as 0, never as -0.
std::string Format(const char* format, double value, int decimals) {
  // The cutoff is half a unit of the last decimal: with 2 decimals, -0.004 is below 0.005, so it
  // is set to 0 and prints 0.00 rather than -0.00.
  if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A missing summary prints as JSON null; a present one gets three decimals.
std::string JsonNumber(const std::optional<double>& value) { return value ? Format("%.3f", *value, 3) : "null"; }

// "+37.08 ms (+0.93 frames)"
std::string Offset(double ms, double frames) { return Format("%+.2f ms", ms, 2) + Format(" (%+.2f frames)", frames, 2); }

// Only exactly 1 takes the singular, so 0 prints as "0 flashes".
std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

std::string EventJson(const SyncEvent* e) {
  if (!e) return "null";
  return "{\"frame\": " + std::to_string(e->frame) + ", \"picture_time\": " + Format("%.6f", e->picture_time, 6) +
         ", \"sound_time\": " + Format("%.6f", e->sound_time, 6) + ", \"offset_ms\": " + Format("%.3f", e->offset_ms, 3) +
         ", \"offset_frames\": " + Format("%.3f", e->offset_frames, 3) + "}";
}

std::string SyncJson(const SyncReport& report) {
  std::string json = "{\"events\": [";
  for (size_t i = 0; i < report.events.size(); ++i) json += (i ? ", " : "") + EventJson(&report.events[i]);
  return json + "], \"median_offset_ms\": " + JsonNumber(report.median_offset_ms) +
         ", \"worst_offset_ms\": " + JsonNumber(report.worst_offset_ms) +
         ", \"drift_ms_per_minute\": " + JsonNumber(report.drift_ms_per_minute) + "}\n";
}

std::string SyncText(const SyncReport& report) {
  // With no events, the counts show whether the flashes, the beeps or both were missing.
  if (report.events.empty())
    return "no events: " + Count(report.flashes, "flash", "flashes") + " and " + Count(report.beeps, "beep", "beeps") +
           " found; an event is a beep and the flash nearest it\n";
  std::string text = Count(static_cast<int>(report.events.size()), "event", "events") +
                     " (offset: sound time less picture time; positive means the sound is late)\n"
                     "frame       picture        sound          offset\n";
  for (const SyncEvent& e : report.events) {
    char line[160];
    // Left-aligned padded fields keep each row under the header's columns.
    std::snprintf(line, sizeof line, "%-11d %-14s %-14s %s\n", e.frame, FormatDuration(e.picture_time, 3).c_str(),
                  FormatDuration(e.sound_time, 3).c_str(), Offset(e.offset_ms, e.offset_frames).c_str());
    text += line;
  }
  // The median and worst offsets have no stored frame value, so they are converted here by the
  // clip's frame duration.
  const auto in_frames = [&](double ms) { return ms / report.frame_ms; };
  text += "median offset: " + Offset(*report.median_offset_ms, in_frames(*report.median_offset_ms)) + "\n";
  text += "worst offset:  " + Offset(*report.worst_offset_ms, in_frames(*report.worst_offset_ms)) + "\n";
  text += report.drift_ms_per_minute ? Format("drift:         %+.2f ms per minute\n", *report.drift_ms_per_minute, 2)
                                     : "drift:         needs events at two picture times at least\n";
  return text;
}

}  // namespace frameserve
