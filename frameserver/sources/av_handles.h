// Owned FFmpeg handles, and FFmpeg's error codes as the words MediaSource's messages end with.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace frameserve {

struct AvOwner {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(AVFrame* p) const { av_frame_free(&p); }
  void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};
template <typename T>
using AvOwned = std::unique_ptr<T, AvOwner>;

// Throw std::bad_alloc when FFmpeg could not allocate.
AvOwned<AVPacket> NewPacket();
AvOwned<AVFrame> NewFrame();

// FFmpeg's text for an error code (av_strerror), e.g. "Invalid data found when processing input".
std::string AvReason(int code);

}  // namespace frameserve
