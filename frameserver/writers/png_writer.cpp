// One frame as 8-bit RGB PNG: the scaler turns the clip's planes into RGB, libpng encodes it in memory.
#include <memory>
#include <string>

#include "frameserver/pictures/png_encoder.h"
#include "frameserver/pictures/rgb_converter.h"
#include "frameserver/writers/sinks.h"

namespace frameserve {
namespace {

class PngSink final : public Sink {
 public:
  PngSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out) : out_(out), rgb_(vi, properties) {}
  void Frame(const PVideoFrame& frame) override {
    const std::string png = EncodePng(rgb_.Convert(frame));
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
