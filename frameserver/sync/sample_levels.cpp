#include "frameserver/sync/sample_levels.h"

#include <cstring>
#include <string>

#include "frameserver/env/errors.h"
#include "host/formats.h"

namespace frameserve {
namespace {

// A little-endian integer of Bytes bytes, unsigned around 128 when it is one byte wide.
template <int Bytes>
double IntegerLevel(const uint8_t* p) {
  uint32_t bits = 0;
  for (int i = 0; i < Bytes; ++i) bits |= uint32_t{p[i]} << (8 * i);
  constexpr int kShift = 32 - 8 * Bytes;
  // The sign bit moved to the top of 32 bits, then shifted back with the sign carried.
  const int32_t value = Bytes == 1 ? static_cast<int32_t>(bits) - 128 : static_cast<int32_t>(bits << kShift) >> kShift;
  return value / static_cast<double>(uint32_t{1} << (8 * Bytes - 1));
}

double FloatLevel(const uint8_t* p) {
  float value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

ChannelLevel ChannelLevelOf(int sample_type) {
  static constexpr ChannelLevel kIntegers[] = {IntegerLevel<1>, IntegerLevel<2>, IntegerLevel<3>, IntegerLevel<4>};
  const SampleLayout* layout = FindSampleLayout(sample_type);
  if (!layout) throw Error("cannot measure audio of unknown sample type " + std::to_string(sample_type));
  return layout->floating ? FloatLevel : kIntegers[layout->width - 1];
}

}  // namespace frameserve
