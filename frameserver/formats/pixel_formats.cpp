#include "frameserver/formats/pixel_formats.h"

#include <array>
#include <cstdio>
#include <string>

#include "frameserver/env/errors.h"
#include "frameserver/env/text.h"
#include "frameserver/formats/find_row.h"

namespace frameserve {
namespace {

constexpr const PixelLayout& Layout(int code) { return *FindPixelLayout(code); }

// YV12 and I420 differ only in the order of their planes in the host's buffer, which no file keeps.
constexpr std::array kPixelFormats = {
    // Decoded as planar 4:2:2 and packed by the source, in one loop for every layout and turn.
    PixelFormat{Layout(kPixelTypeYUY2), "YUY2", AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, "422"},
    PixelFormat{Layout(kPixelTypeYV12), "YV12", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, "420jpeg"},
    PixelFormat{Layout(kPixelTypeI420), "I420", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, "420jpeg"},
    PixelFormat{Layout(kPixelTypeRGB32), "RGB32", AV_PIX_FMT_BGRA, AV_PIX_FMT_BGRA, nullptr},
};

}  // namespace

const PixelFormat* FindPixelFormat(int pixel_type) {
  return FindRow<PixelFormat>(kPixelFormats, [&](const PixelFormat& f) { return f.layout.code == pixel_type; });
}

const PixelFormat& PixelFormatOf(int pixel_type) {
  if (const PixelFormat* format = FindPixelFormat(pixel_type)) return *format;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(pixel_type));
  throw Error(std::string("unknown pixel type ") + code);
}

const PixelFormat* PixelFormatNamed(std::string_view name) {
  return FindRow<PixelFormat>(kPixelFormats, [&](const PixelFormat& f) { return SameName(f.name, name); });
}

}  // namespace frameserve
