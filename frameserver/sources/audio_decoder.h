// One audio stream's decoder, opened as ffmpeg opens it plus the codec's own options from its facts. It
// hands over every sample it makes: the samples ffmpeg skips at the start and drops at the end are only
// marked (the frames' skip side data), the caller knowing where each one lies.
#pragma once

#include <string>

#include "frameserver/av/av_handles.h"

namespace frameserve {

// What a frame's side data says ffmpeg would skip at its start and drop at its end.
struct FrameTrim {
  int64_t skip = 0;
  int64_t discard = 0;
};
FrameTrim TrimOf(const AVFrame& frame);

class AudioDecoder {
 public:
  // The stream's parameters are copied: the decoder outlives a file opened anew.
  AudioDecoder(const AVStream& stream, const std::string& path);

  // Starts again as a new decoder, as the straight decode of the stream starts.
  void Restart();
  // Hands the decoder a packet, or null at the end of the stream; false when it cannot decode it.
  bool Send(const AVPacket* packet);
  // The next frame decoded, valid until the next call; null when the decoder wants another packet.
  const AVFrame* Receive();
  // The decoder as opened, for what it says before any frame (its sample format, its bits).
  const AVCodecContext& Context() const { return *context_; }

 private:
  AvPtr<AVCodecParameters> params_;
  AVRational time_base_;
  const AVCodec* codec_;
  std::string failure_;  // "MediaSource: cannot decode the audio of '<path>'"
  AvPtr<AVCodecContext> context_;
  AvPtr<AVFrame> frame_;
};

}  // namespace frameserve
