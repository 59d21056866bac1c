// Beeps paired with flashes, and what the pairs say together.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/video_info.h"

namespace frameserve {

// One beep and the flash nearest it. Times are seconds on the clip's timeline; offsets are the
// sound's time less the picture's, so a positive offset is sound that comes late.
struct SyncEvent {
  int frame;            // the flash's frame
  double picture_time;  // the start of that frame
  double sound_time;    // the beep's onset
  double offset_ms;
  double offset_frames;
};

struct SyncReport {
  std::vector<SyncEvent> events;  // in the order of the beeps
  std::optional<double> median_offset_ms;     // none without events
  std::optional<double> worst_offset_ms;      // the offset farthest from 0, with its sign
  std::optional<double> drift_ms_per_minute;  // the slope of offset against picture time; two times needed
  int flashes = 0;  // found, paired or not
  int beeps = 0;
  double frame_ms = 0;  // the clip's frame duration, for offsets in frames
};

// Pairs each beep (a sample of the clip) with the flash (a frame) nearest it in time, the earlier of
// two as near, and sums the pairs up; both lists are in order. The clip gives the frame and sample rates.
SyncReport PairEvents(const VideoInfo& vi, std::span<const int> flash_frames, std::span<const int64_t> beep_samples);

// The event whose flash is nearest the time, the earlier of two as near; null when there are none.
const SyncEvent* NearestEvent(const SyncReport& report, double seconds);

}  // namespace frameserve
