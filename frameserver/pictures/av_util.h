// Owning handles for FFmpeg's objects, its error codes as our errors, and frames filled from a clip's.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "frameserver/env/clip_properties.h"
#include "frameserver/pictures/frame_planes.h"
#include "host/plugin_interface.h"

namespace frameserve {

struct AvDeleter {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
  void operator()(SwsContext* p) const { sws_freeContext(p); }
  void operator()(SwrContext* p) const { swr_free(&p); }
  // A muxer's own output is closed with it (what it wrote so far is left to the caller to discard); an
  // output the caller gave it stays the caller's.
  void operator()(AVFormatContext* p) const {
    if (p->pb && !(p->oformat->flags & AVFMT_NOFILE) && !(p->flags & AVFMT_FLAG_CUSTOM_IO)) avio_closep(&p->pb);
    avformat_free_context(p);
  }
};
template <typename T>
using AvPtr = std::unique_ptr<T, AvDeleter>;

std::string AvErrorText(int code);
// Passes a non-negative code through; a negative one becomes MediaError "<what>: <FFmpeg's text>".
int CheckAv(int code, const std::string& what);

// The format of the planes FramePlanes gives: yuv420p (YV12, I420), yuv422p (YUY2), bgra (RGB32).
AVPixelFormat PlanesPixelFormat(const VideoInfo& vi);

// A frame of the clip's size in format, its buffers allocated.
AvPtr<AVFrame> NewVideoFrame(AVPixelFormat format, int width, int height);
// The planes into frame (of PlanesPixelFormat and the clip's size), chroma padded as files store it.
void CopyPlanes(std::span<const PlaneView> planes, const std::vector<PlaneSize>& sizes, AVFrame* frame);

// Exact for files; quick where the picture is made lossy anyway (a preview's JPEG) and time counts.
enum class Precision { kExact, kQuick };

// A scaler from the clip's planes to format, reading YUV by the clip's matrix and range; YUV it makes
// keeps them, RGB gets the full 0-255. width and height: the size made, 0 for the clip's own.
AvPtr<SwsContext> NewScaler(const VideoInfo& vi, AVPixelFormat format, const ClipProperties& colours,
                            Precision precision = Precision::kExact, int width = 0, int height = 0);

}  // namespace frameserve
