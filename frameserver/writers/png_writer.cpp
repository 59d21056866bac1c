// One frame as 8-bit RGB PNG: the scaler turns the clip's planes into RGB, libpng encodes it in memory.
#include <png.h>

#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/writers/av_util.h"
#include "frameserver/writers/rgb_frames.h"
#include "frameserver/writers/writers.h"

namespace frameserve {

struct RgbFrames::Scaler {
  Scaler(const VideoInfo& clip, Precision precision)
      : vi(clip),
        planes(clip),
        source(NewVideoFrame(PlanesPixelFormat(clip), clip.width, clip.height)),
        scaler(NewScaler(clip, AV_PIX_FMT_RGB24, precision)) {}
  VideoInfo vi;
  FramePlanes planes;
  AvPtr<AVFrame> source;  // the planes padded as FFmpeg stores them
  AvPtr<SwsContext> scaler;
};

RgbFrames::RgbFrames(const VideoInfo& vi, Precision precision) : scaler_(std::make_unique<Scaler>(vi, precision)) {
  rgb_.width = vi.width;
  rgb_.height = vi.height;
  rgb_.pixels.resize(size_t{3} * vi.width * vi.height);
}

RgbFrames::~RgbFrames() = default;

const RgbImage& RgbFrames::Convert(const PVideoFrame& frame) {
  Scaler& s = *scaler_;
  CopyPlanes(s.planes.Of(frame), StoredPlaneSizes(s.vi), s.source.get());
  uint8_t* const dst[4] = {rgb_.pixels.data(), nullptr, nullptr, nullptr};
  const int dst_pitch[4] = {3 * rgb_.width, 0, 0, 0};
  sws_scale(s.scaler.get(), s.source->data, s.source->linesize, 0, rgb_.height, dst, dst_pitch);
  return rgb_;
}

// libpng's simplified interface reports errors by return value, so no longjmp crosses our frames.
std::vector<uint8_t> EncodePng(const RgbImage& rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rgb.width);
  image.height = static_cast<png_uint_32>(rgb.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  const int pitch = 3 * rgb.width;
  if (png_image_write_get_memory_size(image, size, 0, rgb.pixels.data(), pitch, nullptr)) {
    std::vector<uint8_t> png(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.pixels.data(), pitch, nullptr)) {
      png.resize(size);
      return png;
    }
  }
  const std::string cause = image.message;
  png_image_free(&image);
  throw MediaError("cannot encode the PNG: " + cause);
}

void WritePng(const PClip& clip, ScriptEnvironment& env, OutputFile& out, int frame_number) {
  RgbFrames rgb(clip->GetVideoInfo());
  const std::vector<uint8_t> png = EncodePng(rgb.Convert(clip->GetFrame(frame_number, &env)));
  out.Write(png.data(), png.size());
}

}  // namespace frameserve
