// RGB frames as JPEG through libturbojpeg: the quick way to the browser, its look close but not exact.
#pragma once

#include <string>

#include "frameserver/writers/rgb_frames.h"

namespace frameserve {

class JpegEncoder {
 public:
  JpegEncoder();  // throws MediaError when libturbojpeg cannot start
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // The image as a JPEG file's bytes. Throws MediaError.
  std::string Encode(const RgbImage& rgb);

 private:
  void* handle_;  // tjhandle
};

}  // namespace frameserve
