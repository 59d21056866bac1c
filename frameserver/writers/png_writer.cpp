// One frame as 8-bit RGB PNG: the scaler turns the clip's planes into RGB, libpng encodes it in memory.
#include <png.h>

#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/writers/frame_rgb.h"
#include "frameserver/writers/sinks.h"

namespace frameserve {

// libpng's simplified interface reports errors by return value, so no longjmp crosses our frames.
std::vector<uint8_t> EncodePng(const AVFrame& rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rgb.width);
  image.height = static_cast<png_uint_32>(rgb.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(image, size, 0, rgb.data[0], rgb.linesize[0], nullptr)) {
    std::vector<uint8_t> png(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data[0], rgb.linesize[0], nullptr)) {
      png.resize(size);
      return png;
    }
  }
  const std::string cause = image.message;
  png_image_free(&image);
  throw MediaError("cannot encode the PNG: " + cause);
}

namespace {

class PngSink final : public Sink {
 public:
  PngSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out) : out_(out), rgb_(vi, properties) {}
  void Frame(const PVideoFrame& frame) override {
    const std::vector<uint8_t> png = EncodePng(rgb_.Convert(frame));
    out_.Write(png.data(), png.size());
  }

 private:
  OutputFile& out_;
  RgbConverter rgb_;
};

}  // namespace

std::unique_ptr<Sink> NewPngSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out) {
  return std::make_unique<PngSink>(vi, properties, out);
}

}  // namespace frameserve
