// A clip's frames as 8-bit RGB, for pictures to look at (a PNG, a preview).
#pragma once

#include <vector>

#include "frameserver/writers/av_util.h"
#include "frameserver/writers/frame_planes.h"

namespace frameserve {

class RgbConverter {
 public:
  // colours: how to read the clip's YUV; a clip nobody described is read as BT.601 limited range.
  explicit RgbConverter(const VideoInfo& vi, const ClipProperties& colours = {},
                        Precision precision = Precision::kExact);

  // The frame as RGB24 of the clip's size; valid until the next call. A reference kept to its buffers
  // (av_frame_clone) stays valid: the next call then writes into new ones.
  const AVFrame& Convert(const PVideoFrame& frame);

 private:
  FramePlanes planes_;
  std::vector<PlaneSize> sizes_;
  AvPtr<AVFrame> source_;  // the clip's planes, chroma padded as the scaler reads them
  AvPtr<AVFrame> rgb_;
  AvPtr<SwsContext> scaler_;
};

// An RGB24 frame as a PNG file's bytes. Throws MediaError.
std::vector<uint8_t> EncodePng(const AVFrame& rgb);

}  // namespace frameserve
