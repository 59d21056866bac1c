// RGB frames as JPEG through libturbojpeg: the quick way to the browser, its look close but not exact.
#pragma once

#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace frameserve {

// One compressor, kept for every picture a thread encodes: starting one costs more than a small
// picture's encoding.
class JpegEncoder {
 public:
  JpegEncoder();  // throws MediaError when libturbojpeg cannot start
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // An RGB24 frame as a JPEG file's bytes. Throws MediaError.
  std::string Encode(const AVFrame& rgb);

 private:
  void* handle_;  // tjhandle
};

}  // namespace frameserve
