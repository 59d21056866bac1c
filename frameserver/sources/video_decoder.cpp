#include "frameserver/sources/video_decoder.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "frameserver/env/errors.h"

namespace frameserve {
namespace {

// Plane starts and line sizes on 64 bytes, the widest alignment FFmpeg's SIMD code asks for, so that
// every decoder takes our buffers as it takes its own.
constexpr int kAlign = 64;
// What FFmpeg's own buffers leave after each plane for decoders that read or write a little past it.
constexpr size_t kPlanePadding = 16 + kAlign;

size_t AlignUp(size_t value) { return (value + kAlign - 1) / kAlign * kAlign; }

// Planar YUV of three planes: one buffer holds them in the host frame's way.
bool OneBufferFormat(int format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return desc && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                                                              AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA)) &&
         desc->nb_components == 3 && av_pix_fmt_count_planes(static_cast<AVPixelFormat>(format)) == 3;
}

}  // namespace

VideoDecoder::VideoDecoder(const AVStream& stream, const std::string& path) : path_(path) {
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec)
    throw MediaError("MediaSource: cannot decode the video of '" + path + "': FFmpeg has no decoder for " +
                     avcodec_get_name(stream.codecpar->codec_id));
  context_.reset(avcodec_alloc_context3(codec));
  if (!context_) throw std::bad_alloc();
  int status = avcodec_parameters_to_context(context_.get(), stream.codecpar);
  context_->pkt_timebase = stream.time_base;
  context_->thread_count = 0;  // automatic, as ffmpeg has it: the pictures are the same with any count
  context_->opaque = this;
  context_->get_buffer2 = GetBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
  // FFmpeg 5.1 still asks a callback to say it may run on the decoder's threads; GetBuffer may.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  context_->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
  if (status >= 0) status = avcodec_open2(context_.get(), codec, nullptr);
  if (status < 0)
    throw MediaError("MediaSource: cannot decode the video of '" + path + "': " + AvErrorText(status));
}

VideoDecoder::~VideoDecoder() {
  context_.reset();  // its threads may still ask for buffers until it is closed
}

int VideoDecoder::GetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
  auto& self = *static_cast<VideoDecoder*>(context->opaque);
  if (!OneBufferFormat(frame->format)) return avcodec_default_get_buffer2(context, frame, flags);
  const auto format = static_cast<AVPixelFormat>(frame->format);
  int width = frame->width, height = frame->height;
  int line_align[AV_NUM_DATA_POINTERS];
  avcodec_align_dimensions2(context, &width, &height, line_align);
  // Widen the rows until every plane's line size is aligned, keeping the planes' ratio, as FFmpeg does.
  int linesize[4] = {};
  for (bool aligned = false; !aligned; width += width & ~(width - 1)) {
    if (av_image_fill_linesizes(linesize, format, width) < 0) return AVERROR(EINVAL);
    aligned = true;
    for (int plane = 0; plane < 3; ++plane) aligned &= linesize[plane] % kAlign == 0;
    if (aligned) break;
  }
  ptrdiff_t linesizes[4] = {linesize[0], linesize[1], linesize[2], 0};
  size_t plane_bytes[4] = {};
  if (av_image_fill_plane_sizes(plane_bytes, format, height, linesizes) < 0) return AVERROR(EINVAL);
  size_t offsets[3] = {}, total = 0;
  for (int plane = 0; plane < 3; ++plane) {
    offsets[plane] = total;
    total = AlignUp(total + plane_bytes[plane] + kPlanePadding);
  }
  if (!self.buffers_ || self.buffer_bytes_ != total) {
    self.buffers_.reset(av_buffer_pool_init(total + kAlign, nullptr));
    self.buffer_bytes_ = total;
    if (!self.buffers_) return AVERROR(ENOMEM);
  }
  frame->buf[0] = av_buffer_pool_get(self.buffers_.get());
  if (!frame->buf[0]) return AVERROR(ENOMEM);
  // The pool's buffers start where the allocator put them: the planes start on the next 64 bytes.
  const auto start = reinterpret_cast<uintptr_t>(frame->buf[0]->data);
  uint8_t* base = frame->buf[0]->data + (AlignUp(start) - start);
  for (int plane = 0; plane < 3; ++plane) {
    frame->data[plane] = base + offsets[plane];
    frame->linesize[plane] = linesize[plane];
  }
  frame->extended_data = frame->data;
  return 0;
}

bool VideoDecoder::Send(const AVPacket* packet) {
  if (!packet) {
    if (draining_) return true;
    draining_ = true;
  }
  const int status = avcodec_send_packet(context_.get(), packet);
  return status >= 0 || status == AVERROR_EOF;
}

int VideoDecoder::Receive(AVFrame& frame) {
  const int status = avcodec_receive_frame(context_.get(), &frame);
  if (status >= 0) return 1;
  if (status == AVERROR(EAGAIN) && !draining_) return 0;
  if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return -1;
  // A picture the decoder could not finish: it says so and goes on, as ffmpeg does.
  return 0;
}

void VideoDecoder::Reset() {
  avcodec_flush_buffers(context_.get());
  draining_ = false;
}

}  // namespace frameserve
