// Copying a decoded picture into a host frame plane by plane, turned by a multiple of 90 degrees, and
// between planar and packed layouts: the one loop behind every pixel type MediaSource serves.
#pragma once

#include <cstdint>

namespace frameserve {

// A plane's samples: sample (i, j) starts at base + j * pitch + i * step. Each sample stands for
// sub_x x sub_y pixels of the picture.
//   YUY2 as three grids:  Y {base, step 2}, U {base + 1, step 4, sub_x 2}, V {base + 3, step 4, sub_x 2}
template <typename Byte>
struct SampleGrid {
  Byte* base;
  int pitch;
  int step;
  int width;   // samples of a row
  int height;  // rows
  int sub_x = 1;
  int sub_y = 1;
};

// Fills to (a plane of the turned picture) from from (the same plane of the decoded picture, of
// picture_width x picture_height pixels), the picture turned clockwise by rotation (0, 90, 180, 270)
// degrees; a sample is sample_bytes bytes. to must not reach past the turned picture.
void CopyTurned(const SampleGrid<const uint8_t>& from, int picture_width, int picture_height,
                const SampleGrid<uint8_t>& to, int rotation, int sample_bytes);

}  // namespace frameserve
