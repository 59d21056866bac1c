/*
 * Reduces a window of interleaved audio to each column's least and greatest sample per channel,
 * and writes the result as JSON. ReaderOf picks one decoder for the sample layout. ColumnPeaks
 * uses it to walk every column's frames once per channel. PeaksJson then writes the low and high
 * arrays through AppendRows in the same channel-major order ColumnPeaks stored them in.
 */
#include "frameserver/preview/peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/formats.h"

namespace frameserve {
namespace {

using ReadSample = float (*)(const uint8_t*);

// Unsigned 8-bit audio centres on 128: byte 0 reads as -1, 128 as 0 and 255 as 127/128.
float Unsigned8(const uint8_t* p) { return (p[0] - 128) / 128.0f; }
float Signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f; }
float Signed24(const uint8_t* p) {
  // The three little-endian bytes go into the top of 32 bits and are shifted back, which
  // sign-extends bit 23: bytes 00 00 80 give -8388608, that is -1.0.
  const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
  return static_cast<float>(value) / 8388608.0f;
}
float Signed32(const uint8_t* p) {
  int32_t value = 0;
  // memcpy reads in host byte order and needs no alignment of p.
  std::memcpy(&value, p, 4);
  return static_cast<float>(static_cast<double>(value) / 2147483648.0);
}
float Float32(const uint8_t* p) {
  float value = 0;
  std::memcpy(&value, p, 4);
  return value;
}

// A floating layout always reads as 32-bit float whatever its width; any integer width other than
// 1, 2 or 3 reads as 32-bit signed.
ReadSample ReaderOf(const SampleLayout& layout) {
  if (layout.floating) return Float32;
  switch (layout.width) {
    case 1: return Unsigned8;
    case 2: return Signed16;
    case 3: return Signed24;
    default: return Signed32;
  }
}

// Rows go channel by channel, so the output is an array of channels arrays of columns numbers.
void AppendRows(std::string& json, const std::vector<float>& values, int channels, int columns) {
  json += '[';
  for (int c = 0; c < channels; ++c) {
    json += c ? ", [" : "[";
    for (int x = 0; x < columns; ++x) {
      // JSON has no NaN or infinity: float audio that holds them is shown as silence or far off scale.
      const float v = values[static_cast<size_t>(c) * columns + x];
      char number[24];
      std::snprintf(number, sizeof number, x ? ",%.5g" : "%.5g", std::isnan(v) ? 0.0f : std::clamp(v, -1e6f, 1e6f));
      json += number;
    }
    json += ']';
  }
  json += ']';
}

}  // namespace

// Returns an empty Peaks (0 channels, 0 columns) for an unknown sample type or a nonpositive
// count; otherwise audio must hold samples whole frames.
Peaks ColumnPeaks(const uint8_t* audio, int64_t samples, const VideoInfo& vi, int columns) {
  Peaks peaks;
  const SampleLayout* layout = FindSampleLayout(vi.sample_type);
  if (!layout || samples <= 0 || columns <= 0 || vi.nchannels <= 0) return peaks;
  peaks.channels = vi.nchannels;
  peaks.columns = columns;
  const size_t size = static_cast<size_t>(peaks.channels) * columns;
  peaks.low.assign(size, 0.0f);
  peaks.high.assign(size, 0.0f);
  const ReadSample read = ReaderOf(*layout);
  const int64_t frame_bytes = int64_t{layout->width} * vi.nchannels;
  for (int x = 0; x < columns; ++x) {
    const int64_t first = samples * x / columns;
    // With 10 samples in 4 columns the firsts are 0, 2, 5, 7 and the ends 2, 5, 7, 10. With 2
    // samples in 4 columns the firsts are 0, 0, 1, 1, and the max makes each end one past its
    // first.
    const int64_t end = std::max(first + 1, samples * (x + 1) / columns);
    for (int c = 0; c < peaks.channels; ++c) {
      // This is the sample of channel c in frame first; stepping by frame_bytes stays on that
      // channel.
      const uint8_t* p = audio + first * frame_bytes + int64_t{c} * layout->width;
      float low = read(p), high = low;
      for (int64_t s = first + 1; s < end; ++s) {
        p += frame_bytes;
        const float v = read(p);
        low = std::min(low, v);
        high = std::max(high, v);
      }
      peaks.low[static_cast<size_t>(c) * columns + x] = low;
      peaks.high[static_cast<size_t>(c) * columns + x] = high;
    }
  }
  return peaks;
}

std::string PeaksJson(const Peaks& peaks) {
  std::string json = "{\"channels\": " + std::to_string(peaks.channels) + ", \"columns\": " +
                     std::to_string(peaks.columns) + ", \"low\": ";
  AppendRows(json, peaks.low, peaks.channels, peaks.columns);
  json += ", \"high\": ";
  AppendRows(json, peaks.high, peaks.channels, peaks.columns);
  return json + "}";
}

}  // namespace frameserve
