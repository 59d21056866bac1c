/*
 * Pairs beep onsets with flash frames by time and sums up the resulting offsets. PairEvents
 * converts each beep's sample to seconds, finds the nearest flash by binary search over the
 * ordered flash list, and records sound time less picture time. The median, the largest magnitude
 * and the drift are then computed from those offsets.
 */
#include "frameserver/sync/sync_report.h"

#include <algorithm>
#include <cmath>

namespace frameserve {
namespace {

// Takes the values by copy, so sorting leaves the caller's list untouched; an even count averages
// the middle two, e.g. {1, 4, 2, 3} sorts to 1 2 3 4 and gives 2.5.
std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The least-squares slope of offsets against times, per minute.
std::optional<double> Drift(const std::vector<SyncEvent>& events) {
  if (events.size() < 2) return std::nullopt;
  double mean_time = 0, mean_offset = 0;
  for (const SyncEvent& e : events) {
    // Times are taken in minutes so the slope comes out in ms per minute.
    mean_time += e.picture_time / 60;
    mean_offset += e.offset_ms;
  }
  mean_time /= static_cast<double>(events.size());
  mean_offset /= static_cast<double>(events.size());
  double covariance = 0, variance = 0;
  for (const SyncEvent& e : events) {
    const double t = e.picture_time / 60 - mean_time;
    covariance += t * (e.offset_ms - mean_offset);
    variance += t * t;
  }
  if (variance <= 0) return std::nullopt;  // every beep paired with one flash
  return covariance / variance;
}

}  // namespace

SyncReport PairEvents(const VideoInfo& vi, std::span<const int> flash_frames, std::span<const int64_t> beep_samples) {
  SyncReport report;
  report.flashes = static_cast<int>(flash_frames.size());
  report.beeps = static_cast<int>(beep_samples.size());
  const double frame_seconds = static_cast<double>(vi.fps_denominator) / vi.fps_numerator;
  report.frame_ms = frame_seconds * 1000;
  // With no flashes nothing can be paired, so the events and every summary stay empty even when
  // beeps were found.
  if (flash_frames.empty()) return report;
  const auto picture_time = [&](int frame) { return frame * frame_seconds; };
  std::vector<double> offsets;
  for (const int64_t sample : beep_samples) {
    const double sound = static_cast<double>(sample) / vi.audio_samples_per_second;
    // The flashes are in order: the nearest is the first at or after the beep, or the one before it.
    auto after = std::partition_point(flash_frames.begin(), flash_frames.end(),
                                      [&](int frame) { return picture_time(frame) < sound; });
    // Steps back to the earlier flash when none is at or after the beep, or when the earlier one
    // is at least as near. For example, with flashes at 1.0 s and 2.0 s and a beep at 1.5 s, both
    // are 0.5 s away, so 1.0 s is chosen.
    if (after == flash_frames.end() ||
        (after != flash_frames.begin() && sound - picture_time(after[-1]) <= picture_time(*after) - sound))
      --after;
    const int frame = *after;
    const double offset = sound - picture_time(frame);
    report.events.push_back({frame, picture_time(frame), sound, offset * 1000, offset / frame_seconds});
    offsets.push_back(offset * 1000);
  }
  report.median_offset_ms = Median(offsets);
  if (!offsets.empty())
    report.worst_offset_ms =
        *std::max_element(offsets.begin(), offsets.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
  report.drift_ms_per_minute = Drift(report.events);
  return report;
}

const SyncEvent* NearestEvent(const SyncReport& report, double seconds) {
  const auto nearest = std::min_element(report.events.begin(), report.events.end(), [&](const SyncEvent& a, const SyncEvent& b) {
    return std::abs(a.picture_time - seconds) < std::abs(b.picture_time - seconds);
  });
  return nearest == report.events.end() ? nullptr : &*nearest;
}

}  // namespace frameserve
