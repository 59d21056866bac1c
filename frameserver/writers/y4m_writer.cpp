// YUV4MPEG2: a text header, then per frame "FRAME\n" and the planes Y, Cb, Cr, row by row.
#include <string>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/formats/pixel_formats.h"
#include "frameserver/pictures/frame_planes.h"
#include "frameserver/writers/sinks.h"

namespace frameserve {
namespace {

// I: the fields' order (p progressive, t top first, b bottom first); A: the pixels' shape. Full range is
// FFmpeg's extension.
std::string Header(const VideoInfo& vi, const ClipProperties& properties, const char* colourspace) {
  const char interlacing = properties.field_order == FieldOrder::kTopFirst      ? 't'
                           : properties.field_order == FieldOrder::kBottomFirst ? 'b'
                                                                                : 'p';
  return "YUV4MPEG2 W" + std::to_string(vi.width) + " H" + std::to_string(vi.height) + " F" +
         std::to_string(vi.fps_numerator) + ":" + std::to_string(vi.fps_denominator) + " I" + interlacing + " A" + std::to_string(properties.sample_aspect.num) +
         ":" + std::to_string(properties.sample_aspect.den) + " C" +
         colourspace + (properties.full_range ? " XCOLORRANGE=FULL" : "") + "\n";
}

class Y4mSink final : public Sink {
 public:
  Y4mSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out)
      : out_(out), planes_(vi), sizes_(StoredPlaneSizes(vi)) {
    // Y4M carries YUV only; a conversion here would hide a lossy step the user did not ask for.
    const char* colourspace = PixelFormatOf(vi.pixel_type).y4m_colourspace;
    if (!colourspace) throw Error("Y4M holds YUV video only: render an RGB32 clip to .mkv or .png");
    const std::string header = Header(vi, properties, colourspace);
    out_.Write(header.data(), header.size());
  }

  void Frame(const PVideoFrame& frame) override {
    out_.Write("FRAME\n", 6);
    const auto views = planes_.Of(frame);
    for (size_t p = 0; p < views.size(); ++p) {
      const PlaneView& plane = views[p];
      const int width = sizes_[p].width, height = sizes_[p].height;
      // Rows that follow one another without padding go out as one block: a large plane skips the
      // output buffer altogether.
      if (plane.pitch == width && plane.width == width && plane.height == height) {
        out_.Write(plane.data, static_cast<size_t>(width) * static_cast<size_t>(height));
        continue;
      }
      for (int y = 0; y < height; ++y) out_.Write(PaddedRow(plane, y, width, scratch_), static_cast<size_t>(width));
    }
  }

 private:
  OutputFile& out_;
  FramePlanes planes_;
  std::vector<PlaneSize> sizes_;
  std::vector<uint8_t> scratch_;
};

}  // namespace

std::unique_ptr<Sink> NewY4mSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out) {
  return std::make_unique<Y4mSink>(vi, properties, out);
}

}  // namespace frameserve
