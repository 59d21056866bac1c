// A decoded picture in the planes' format a host frame is made from: the decoder's own picture when it
// is in that format already (full-range YUV counts as its limited-range twin: the samples stay the
// decoder's, the range goes with the clip), else converted by libswscale.
#pragma once

#include <string>

#include "frameserver/env/clip_properties.h"
#include "frameserver/av/av_handles.h"

struct SwsContext;

namespace frameserve {

class PictureConverter {
 public:
  // width x height: the clip's picture, which a stream that changes size mid-way is scaled back to.
  // matrix and full_range tell how the source's YUV reads as RGB, for an RGB target. failure begins the
  // message of a conversion that cannot be made.
  PictureConverter(AVPixelFormat target, int width, int height, ColourMatrix matrix, bool full_range,
                   std::string failure);
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Valid until the next call and while picture lives.
  const AVFrame& Convert(const AVFrame& picture);
  static bool SameLayout(int format, AVPixelFormat target);
  // yuvj420p and its kin: full range by their name alone.
  static bool FullRangeFormat(int format);

 private:
  AVPixelFormat target_;
  int width_, height_;
  ColourMatrix matrix_;
  bool full_range_;
  std::string failure_;
  SwsContext* scaler_ = nullptr;
  AvPtr<AVFrame> converted_ = NewFrame();
};

}  // namespace frameserve
