#include "frameserver/sources/turned_copy.h"

#include <cassert>
#include <cstddef>
#include <cstring>

namespace frameserve {
namespace {

// A fixed sample size lets the compiler turn each copy into a single move.
template <size_t kBytes>
void CopySamples(uint8_t* out, int out_step, const uint8_t* in, ptrdiff_t in_step, int count) {
  for (int i = 0; i < count; ++i, out += out_step, in += in_step) std::memcpy(out, in, kBytes);
}

}  // namespace

void CopyTurned(const SampleGrid<const uint8_t>& from, int picture_width, int picture_height,
                const SampleGrid<uint8_t>& to, int rotation, int sample_bytes) {
  // Where sample (i, j) of the turned plane comes from: its first pixel, turned back, in from's samples.
  const auto source_offset = [&](int i, int j) {
    const int tx = i * to.sub_x, ty = j * to.sub_y;
    int x = tx, y = ty;
    if (rotation == 90) x = ty, y = picture_height - 1 - tx;
    if (rotation == 180) x = picture_width - 1 - tx, y = picture_height - 1 - ty;
    if (rotation == 270) x = picture_width - 1 - ty, y = tx;
    return static_cast<ptrdiff_t>(y / from.sub_y) * from.pitch + static_cast<ptrdiff_t>(x / from.sub_x) * from.step;
  };
  const auto bytes = static_cast<size_t>(sample_bytes);
  const bool rows_match = rotation == 0 && from.step == sample_bytes && to.step == sample_bytes;
  for (int j = 0; j < to.height; ++j) {
    uint8_t* out = to.base + static_cast<ptrdiff_t>(j) * to.pitch;
    const uint8_t* in = from.base + source_offset(0, j);
    if (rows_match) {
      std::memcpy(out, in, bytes * static_cast<size_t>(to.width));
      continue;
    }
    // Along a row the source moves by a fixed step: each grid's subsampling along its rows is a
    // multiple of the source's along the axis they come from (2 over 2 or 1, 1 over 1).
    const ptrdiff_t step = to.width > 1 ? source_offset(1, j) - source_offset(0, j) : 0;
    assert(to.width < 2 || source_offset(to.width - 1, j) - source_offset(0, j) == step * (to.width - 1));
    (sample_bytes == 4 ? CopySamples<4> : CopySamples<1>)(out, to.step, in, step, to.width);
  }
}

}  // namespace frameserve
