#include "frameserver/sources/media_video.h"

#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "frameserver/formats/picture_tags.h"
#include "frameserver/formats/pixel_formats.h"
#include "frameserver/sources/turned_copy.h"

namespace frameserve {
namespace {

// Bytes of one sample of the decoded planes: planar YUV has one per sample, BGRA four per pixel.
int DecodedSampleBytes(const PixelLayout& layout) { return layout.yuv ? 1 : layout.bytes_per_pixel; }

int DefaultPixelType(int source_format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source_format));
  const bool yuv422 = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3 &&
                      desc->log2_chroma_w == 1 && desc->log2_chroma_h == 0;
  return yuv422 ? kPixelTypeYUY2 : kPixelTypeYV12;
}

// Seconds from the first frame at which each frame is shown, in the order FFMS2 numbers them.
std::vector<double> FrameTimes(FFMS_VideoSource* source, int frames) {
  FFMS_Track* track = FFMS_GetTrackFromVideo(source);
  const FFMS_TrackTimeBase& base = *FFMS_GetTimeBase(track);
  const double seconds_per_tick = static_cast<double>(base.Num) / static_cast<double>(base.Den) / 1000.0;
  std::vector<double> times;
  for (int n = 0; n < frames; ++n)
    times.push_back(static_cast<double>(FFMS_GetFrameInfo(track, n)->PTS - FFMS_GetFrameInfo(track, 0)->PTS) *
                    seconds_per_tick);
  return times;
}

// The host frame's planes as grids of the decoded planes' samples.
std::vector<SampleGrid<uint8_t>> HostGrids(const PVideoFrame& frame, const VideoInfo& vi, const PixelLayout& layout) {
  const int sub_x = 1 << layout.chroma_shift_x, sub_y = 1 << layout.chroma_shift_y;
  if (layout.planar) {
    std::vector<SampleGrid<uint8_t>> grids;
    for (const int plane : {kPlaneY, kPlaneU, kPlaneV}) {
      const bool chroma = plane != kPlaneY;
      grids.push_back({frame->GetWritePtr(plane), frame->GetPitch(plane), 1, frame->GetRowSize(plane),
                       frame->GetHeight(plane), chroma ? sub_x : 1, chroma ? sub_y : 1});
    }
    return grids;
  }
  uint8_t* base = frame->GetWritePtr();
  const int pitch = frame->GetPitch(), w = vi.width, h = vi.height;
  if (layout.yuv)  // Y0 U0 Y1 V0 | Y2 U1 Y3 V1: an odd width's last pixel has a U but no V
    return {{base, pitch, 2, w, h},
            {base + 1, pitch, 4, (w + 1) / 2, h, sub_x, sub_y},
            {base + 3, pitch, 4, w / 2, h, sub_x, sub_y}};
  return {{base, pitch, layout.bytes_per_pixel, w, h}};
}

}  // namespace

MediaVideo::MediaVideo(const std::string& path, int track, FFMS_Index* index, int pixel_type,
                       const StreamFacts& facts, std::optional<Rate> rate)
    : decode_failure_("cannot decode the video of '" + path + "'"), facts_(facts) {
  // 0 threads: as many decoding threads as FFMS2 sees fit.
  source_.reset(CallFfms(decode_failure_, [&](FFMS_ErrorInfo* e) {
    return FFMS_CreateVideoSource(path.c_str(), track, index, 0, FFMS_SEEK_NORMAL, e);
  }));
  const FFMS_Frame& first = Decode(0);
  width_ = first.EncodedWidth;
  height_ = first.EncodedHeight;
  if (!facts_.matrix_tagged)  // the usual convention for untagged video
    facts_.matrix = height_ >= 720 ? ColourMatrix::kBt709 : ColourMatrix::kBt601;
  const int encoded_format = first.EncodedPixelFormat;  // first is FFMS2's until the format changes
  pixel_type_ = pixel_type != kPixelTypeNone ? pixel_type : DefaultPixelType(encoded_format);
  const PixelFormat& format = PixelFormatOf(pixel_type_);
  decoded_format_ = format.decoded;
  convert_failure_ = "cannot convert the video of '" + path + "' to " + std::string(format.name);
  // Turning YUV into RGB needs the matrix; for an untagged stream, tell FFMS2 the one we took (before
  // the output format, which sets up its scaler).
  if (!format.layout.yuv && !facts_.matrix_tagged) {
    const int range = facts_.full_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    CallFfms(convert_failure_, [&](FFMS_ErrorInfo* e) {
      return FFMS_SetInputFormatV(source_.get(), AvColourSpace(facts_.matrix), range, encoded_format, e);
    });
  }
  // FFMS2 converts only when it must: a source already in the decoded format is copied unchanged.
  const int formats[] = {decoded_format_, -1};
  CallFfms(convert_failure_, [&](FFMS_ErrorInfo* e) {
    return FFMS_SetOutputFormatV2(source_.get(), formats, width_, height_, FFMS_RESIZER_BICUBIC, e);
  });
  DecodeConverted(0);  // a conversion that cannot be made fails here, not on some later frame
  const int frames = FFMS_GetVideoProperties(source_.get())->NumFrames;
  const std::vector<double> times = FrameTimes(source_.get(), frames);
  timeline_ = PlanFrames(times, facts_.nominal_rate, rate);
}

void MediaVideo::Describe(VideoInfo& vi) const {
  const bool turned = facts_.rotation == 90 || facts_.rotation == 270;
  vi.width = turned ? height_ : width_;
  vi.height = turned ? width_ : height_;
  vi.pixel_type = pixel_type_;
  vi.fps_numerator = static_cast<unsigned>(timeline_.rate.num);
  vi.fps_denominator = static_cast<unsigned>(timeline_.rate.den);
  vi.num_frames = timeline_.num_frames;
}

void MediaVideo::Describe(ClipProperties& properties) const {
  properties.matrix = facts_.matrix;
  properties.full_range = facts_.full_range || !PixelFormatOf(pixel_type_).layout.yuv;  // RGB is full range
  properties.field_order = facts_.field_order;
  properties.rotation = facts_.rotation;
  properties.variable_rate = timeline_.variable;
}

const FFMS_Frame& MediaVideo::Decode(int n) {
  return *CallFfms(decode_failure_, [&](FFMS_ErrorInfo* e) { return FFMS_GetFrame(source_.get(), n, e); });
}

// FFMS2 picks the least lossy format of those it is offered, which need not be the one it was offered.
const FFMS_Frame& MediaVideo::DecodeConverted(int n) {
  const FFMS_Frame& frame = Decode(n);
  if (frame.ConvertedPixelFormat != decoded_format_ || frame.ScaledWidth != width_ || frame.ScaledHeight != height_)
    throw MediaError("MediaSource: " + convert_failure_ + ": FFMS2 made another format");
  return frame;
}

PVideoFrame MediaVideo::Frame(int n, const VideoInfo& vi, IScriptEnvironment* env) {
  const FFMS_Frame& decoded = DecodeConverted(timeline_.SourceFrame(n));
  const PixelLayout& layout = PixelFormatOf(pixel_type_).layout;
  const int bytes = DecodedSampleBytes(layout);
  PVideoFrame frame = env->NewVideoFrame(vi);
  const std::vector<SampleGrid<uint8_t>> grids = HostGrids(frame, vi, layout);
  for (size_t plane = 0; plane < grids.size(); ++plane) {
    const bool chroma = plane > 0;
    // FFMS2's line sizes may be unpadded, even odd: every row is addressed through its own pitch.
    const SampleGrid<const uint8_t> from{decoded.Data[plane], decoded.Linesize[plane], bytes, 0, 0,
                                         chroma ? 1 << layout.chroma_shift_x : 1, chroma ? 1 << layout.chroma_shift_y : 1};
    CopyTurned(from, width_, height_, grids[plane], (360 - facts_.rotation) % 360, bytes);
  }
  return frame;
}

}  // namespace frameserve
