#include "frameserver/pictures/png_encoder.h"

#include <png.h>

#include "frameserver/env/errors.h"

namespace frameserve {

// libpng's simplified interface reports errors by return value, so no longjmp crosses our frames. The
// picture is compressed once, straight into the buffer returned, of libpng's bound: asking libpng for
// the size first would compress it twice, which was half the time of a PNG render.
std::string EncodePng(const AVFrame& rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rgb.width);
  image.height = static_cast<png_uint_32>(rgb.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(image);
  // A bound that overflowed is answered with the size needed: one more try then.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string png;
    png.resize(capacity);
    png_alloc_size_t size = capacity;
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data[0], rgb.linesize[0], nullptr)) {
      png.resize(size);
      return png;
    }
    if (size <= capacity) break;
    capacity = size;
  }
  const std::string cause = image.message;
  png_image_free(&image);
  throw MediaError("cannot encode the PNG: " + cause);
}

}  // namespace frameserve
