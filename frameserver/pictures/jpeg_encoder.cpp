#include "frameserver/pictures/jpeg_encoder.h"

#include <turbojpeg.h>

#include <memory>

#include "frameserver/env/errors.h"

namespace frameserve {
namespace {

// High enough that the waveform's thin lines keep their edges; 4:2:0 chroma as the clip's own video
// mostly has it. The look meant to be exact is the PNG.
constexpr int kQuality = 90;

struct TjFree {
  void operator()(unsigned char* p) const { tjFree(p); }
};

}  // namespace

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {
  if (!handle_) throw MediaError(std::string("cannot start the JPEG encoder: ") + tjGetErrorStr2(nullptr));
}

JpegEncoder::~JpegEncoder() { tjDestroy(handle_); }

std::string JpegEncoder::Encode(const AVFrame& rgb) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(handle_, rgb.data[0], rgb.width, rgb.linesize[0], rgb.height, TJPF_RGB, &out,
                                 &size, TJSAMP_420, kQuality, TJFLAG_FASTDCT);
  const std::unique_ptr<unsigned char, TjFree> owned(out);
  if (failed) throw MediaError(std::string("cannot encode the JPEG: ") + tjGetErrorStr2(handle_));
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace frameserve
