// A clip's frames as 8-bit RGB, for pictures to look at (a PNG, a preview), at the clip's size or
// scaled down to another.
#pragma once

#include <vector>

#include "frameserver/pictures/av_util.h"
#include "frameserver/pictures/frame_planes.h"

namespace frameserve {

class RgbConverter {
 public:
  // colours: how to read the clip's YUV; a clip nobody described is read as BT.601 limited range.
  // width and height: the picture's size, 0 for the clip's own.
  explicit RgbConverter(const VideoInfo& vi, const ClipProperties& colours = {},
                        Precision precision = Precision::kExact, int width = 0, int height = 0);

  // The frame as RGB24; valid until the next call. A reference kept to its buffers (av_frame_clone)
  // stays valid: the next call then writes into new ones.
  const AVFrame& Convert(const PVideoFrame& frame);

  int Width() const { return rgb_->width; }
  int Height() const { return rgb_->height; }

 private:
  FramePlanes planes_;
  std::vector<PlaneSize> sizes_;
  AvPtr<AVFrame> source_;  // the clip's planes, chroma padded as the scaler reads them
  // A quick picture of YUV smaller than the clip is scaled as 4:2:0 first and then converted at its
  // own size: swscale has SIMD code for both steps, but scales into packed RGB in plain C, which took
  // three to five times as long at 1080p. Null otherwise.
  AvPtr<SwsContext> shrinker_;
  AvPtr<AVFrame> shrunk_;
  AvPtr<AVFrame> rgb_;
  AvPtr<SwsContext> scaler_;
};

}  // namespace frameserve
