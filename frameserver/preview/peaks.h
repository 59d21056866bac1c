// A window's sound in columns: the least and the greatest of all the samples of each column, per
// channel, so a click of one sample shows in its column whatever the column's width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/plugin_interface.h"

namespace frameserve {

struct Peaks {
  int channels = 0;
  int columns = 0;
  // [channel * columns + column], as fractions of full scale: -1 to 1 for integer samples, a float
  // sample as it is (beyond 1 when it clips).
  std::vector<float> low, high;
};

// Column c of columns holds the samples from floor(c x samples / columns) to the next column's first,
// and at least its first one: a window of fewer samples than columns repeats samples rather than
// leaving columns empty. audio holds samples of vi's sample type and channels, interleaved.
Peaks ColumnPeaks(const uint8_t* audio, int64_t samples, const VideoInfo& vi, int columns);

// {"channels": C, "columns": N, "low": [[...], ...], "high": [[...], ...]}, one array per channel.
std::string PeaksJson(const Peaks& peaks);

}  // namespace frameserve
