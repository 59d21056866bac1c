// Which source frame each output frame shows. A constant-rate source passes through, frame n being
// decoded frame n; a variable-rate one is served at a constant rate by its timestamps, repeating or
// dropping frames, so that frame n shows the moment n * den / num, as a player would at that moment.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "frameserver/sources/stream_facts.h"

namespace frameserve {

class FrameTimeline {
 public:
  Rate rate;              // the rate frames are served at
  bool variable = false;  // the source's frame durations vary at its own rate
  int num_frames = 0;

  bool PassesThrough() const { return times_.empty(); }
  // The source frame that output frame n (in the clip) shows: the one on screen at n * den / num.
  int SourceFrame(int n) const;

 private:
  friend FrameTimeline PlanFrames(std::span<const double>, Rate, std::optional<Rate>);
  std::vector<double> times_;  // of the source frames; empty when frame n is source frame n
};

// times: when each source frame is shown, in seconds from the first, ascending. nominal: the stream's
// own rate, if it says one; requested: a rate the user asked for. The rate served is requested, else
// nominal when it fits the file, else the highest rate the file reaches.
FrameTimeline PlanFrames(std::span<const double> times, Rate nominal, std::optional<Rate> requested);

}  // namespace frameserve
