// A frame's bytes as the planes writers store: Y, Cb, Cr for the YUV formats (YUY2 unpacked), one
// B G R A plane for RGB32. The only place that unpacks interleaved YUV.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/formats.h"
#include "host/plugin_interface.h"

namespace frameserve {

struct PlaneView {
  const uint8_t* data;
  int pitch;
  int width;  // bytes of a row
  int height;
};

struct PlaneSize {
  int width;  // bytes of a row
  int height;
};

// Planes as files and FFmpeg store them, chroma rounded up: 4:2:0 for YV12 and I420, 4:2:2 for YUY2.
// The host's 4:2:0 chroma planes round up as well; YUY2 of odd width has no V for its last pixel, which
// PaddedRow makes up.
std::vector<PlaneSize> StoredPlaneSizes(const VideoInfo& vi);

class FramePlanes {
 public:
  // Throws Error for a clip without video.
  explicit FramePlanes(const VideoInfo& vi);

  // The frame's planes as the host holds them; valid while the frame lives and
  // until the next call.
  std::span<const PlaneView> Of(const PVideoFrame& frame);

 private:
  // YUV that is not planar: YUY2, whose rows are unpacked into planes.
  bool Interleaved() const { return layout_.yuv && !layout_.planar; }

  VideoInfo vi_;
  PixelLayout layout_{};
  std::vector<PlaneView> planes_;
  std::vector<uint8_t> unpacked_;  // YUY2 split into Y, Cb, Cr
};

// Row y of plane, width bytes wide: rows past the plane's end repeat its last row and columns past it
// repeat its last byte (an empty plane reads as neutral chroma, 128). Points into the plane when
// nothing needs padding, else into scratch.
const uint8_t* PaddedRow(const PlaneView& plane, int y, int width, std::vector<uint8_t>& scratch);

// All of plane into dst, padded to size as PaddedRow pads.
void CopyPadded(const PlaneView& plane, PlaneSize size, uint8_t* dst, int dst_pitch);

}  // namespace frameserve
