// One frame as 8-bit RGB PNG: the scaler turns the clip's planes into RGB, libpng encodes it in memory.
#include <png.h>

#include <memory>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/writers/frame_rgb.h"
#include "frameserver/writers/sinks.h"

namespace frameserve {

// libpng's simplified interface reports errors by return value, so no longjmp crosses our frames. The
// picture is compressed once, into a buffer of libpng's bound: asking libpng for the size first would
// compress it twice, which was half the time of a PNG render.
std::vector<uint8_t> EncodePng(const AVFrame& rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rgb.width);
  image.height = static_cast<png_uint_32>(rgb.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(image);
  // A bound that overflowed is answered with the size needed: one more try then.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    png_alloc_size_t size = capacity;
    if (png_image_write_to_memory(&image, buffer.get(), &size, 0, rgb.data[0], rgb.linesize[0], nullptr))
      return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
    if (size <= capacity) break;
    capacity = size;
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
