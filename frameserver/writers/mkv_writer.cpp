// Matroska through libavformat: the render loop hands over each frame followed by its audio, so the
// muxer interleaves with little buffering.
#include <optional>

#include "frameserver/env/errors.h"
#include "frameserver/writers/descriptor_output.h"
#include "frameserver/writers/encoders.h"
#include "frameserver/writers/sinks.h"

namespace frameserve {
namespace {

AvPtr<AVFormatContext> NewMuxer() {
  AVFormatContext* muxer = nullptr;
  CheckAv(avformat_alloc_output_context2(&muxer, nullptr, "matroska", nullptr), "cannot set up the Matroska muxer");
  return AvPtr<AVFormatContext>(muxer);
}

class MkvSink final : public Sink {
 public:
  MkvSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out, const RenderOptions& options)
      : out_(out), io_(NewDescriptorOutput(out.Descriptor())), muxer_(NewMuxer()) {
    if (vi.HasVideo()) {
      if (vi.fps_numerator == 0 || vi.fps_numerator > INT32_MAX || vi.fps_denominator > INT32_MAX)
        throw Error("the clip's frame rate " + std::to_string(vi.fps_numerator) + "/" +
                    std::to_string(vi.fps_denominator) + " cannot be stored in Matroska");
      video_.emplace(muxer_.get(), out, vi, properties, options.vcodec, options.quiet);
      planes_.emplace(vi);
    }
    if (vi.HasAudio()) audio_.emplace(muxer_.get(), out, vi, options.acodec, options.quiet);
    // The muxer writes the temporary file through its descriptor, and seeks back to finish the headers.
    muxer_->pb = io_.get();
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int header = avformat_write_header(muxer_.get(), nullptr);
    if (header < 0) out.Fail(AvErrorText(header));
  }

  void Frame(const PVideoFrame& frame) override { video_->Write(planes_->Of(frame), frames_++); }
  void Audio(const uint8_t* samples, int64_t count) override { audio_->Write(samples, count); }

  void Finish() override {
    if (audio_) audio_->Finish();
    if (video_) video_->Flush();
    const int trailer = av_write_trailer(muxer_.get());
    if (trailer < 0) out_.Fail(AvErrorText(trailer));
    avio_flush(io_.get());
    if (io_->error < 0) out_.Fail(AvErrorText(io_->error));
  }

 private:
  OutputFile& out_;
  DescriptorOutput io_;           // outlives the muxer that writes through it
  AvPtr<AVFormatContext> muxer_;  // before the encoders, which it outlives: their streams belong to it
  std::optional<VideoEncoder> video_;
  std::optional<AudioEncoder> audio_;
  std::optional<FramePlanes> planes_;
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<Sink> NewMkvSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out,
                                 const RenderOptions& options) {
  return std::make_unique<MkvSink>(vi, properties, out, options);
}

}  // namespace frameserve
