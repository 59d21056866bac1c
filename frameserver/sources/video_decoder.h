// The decoder of a video stream, as ffmpeg sets it up (the decoder avcodec_find_decoder picks, its
// automatic threads, the stream's time base), handing out pictures whose planes lie in one buffer each:
// a host frame is one buffer with plane offsets, so such a picture is served without a copy.
#pragma once

#include <string>

#include "frameserver/av/av_handles.h"

namespace frameserve {

class VideoDecoder {
 public:
  // Throws MediaError naming path when no decoder takes the stream.
  VideoDecoder(const AVStream& stream, const std::string& path);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Hands the decoder a packet, or the end of the stream (null). False when the decoder refused the
  // packet's data as damaged: it goes on with the next one, as ffmpeg does.
  bool Send(const AVPacket* packet);
  // The next picture into frame: 1 when there was one, 0 when the decoder wants a packet first, -1 when
  // it has given every picture after the end of the stream.
  int Receive(AVFrame& frame);
  // Forgets every packet and picture, for decoding from another place.
  void Reset();

  const AVCodecContext& Context() const { return *context_; }

 private:
  static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags);

  std::string path_;
  AvPtr<AVCodecContext> context_;
  // The buffers of the decoder's pictures, of one size; made anew when the pictures' size changes. Only
  // GetBuffer touches it while the decoder lives, and FFmpeg never runs two GetBuffer calls at once.
  AvPtr<AVBufferPool> buffers_;
  size_t buffer_bytes_ = 0;
  bool draining_ = false;
};

}  // namespace frameserve
