// Owning handles for FFmpeg's objects and its error codes as our errors, for the sources that read
// media and the writers that make it.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace frameserve {

struct AvDeleter {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
  void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
  void operator()(SwsContext* p) const { sws_freeContext(p); }
  void operator()(SwrContext* p) const { swr_free(&p); }
  void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
  // An input is closed with its file. A muxer's own output is closed with it (what it wrote so far is
  // left to the caller to discard); an output the caller gave it stays the caller's.
  void operator()(AVFormatContext* p) const {
    if (p->iformat) return avformat_close_input(&p);
    if (p->pb && !(p->oformat->flags & AVFMT_NOFILE) && !(p->flags & AVFMT_FLAG_CUSTOM_IO)) avio_closep(&p->pb);
    avformat_free_context(p);
  }
};
template <typename T>
using AvPtr = std::unique_ptr<T, AvDeleter>;

// A new frame or packet; throws std::bad_alloc when there is no memory for one.
AvPtr<AVFrame> NewFrame();
AvPtr<AVPacket> NewPacket();

std::string AvErrorText(int code);
// Passes a non-negative code through; a negative one becomes MediaError "<what>: <FFmpeg's text>".
int CheckAv(int code, const std::string& what);

}  // namespace frameserve
