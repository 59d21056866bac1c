/*
 * Decodes one video track of a media file into host frames. The constructor builds a seeker over
 * the track's indexed packets and decodes picture 0. From it, it reads the size, colour matrix,
 * range, field order and sample aspect, and picks a pixel type. It then makes a converter and
 * plans the clip's timeline from the pictures' times. Describe hands these facts to VideoInfo and
 * ClipProperties, trading width and height for a picture turned 90 or 270 degrees. Frame maps a
 * clip frame to a source picture and converts it. It then either adopts the decoder's buffer as
 * the host frame or copies each plane, turned, into a new frame.
 */
#include "frameserver/sources/media_video.h"

#include <memory>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "frameserver/env/errors.h"
#include "frameserver/formats/picture_tags.h"
#include "frameserver/formats/pixel_formats.h"
#include "frameserver/sources/turned_copy.h"

namespace frameserve {
namespace {

// Bytes of one sample of the decoded planes: planar YUV has one per sample, BGRA four per pixel.
int DecodedSampleBytes(const PixelLayout& layout) { return layout.yuv ? 1 : layout.bytes_per_pixel; }

// YUY2 only for a non-RGB format of three or more components whose chroma is halved across and not
// down. For example, yuv422p (log2 1, 0) gives YUY2, yuv420p (log2 1, 1) gives YV12, and an
// unknown format gives YV12.
int DefaultPixelType(int source_format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source_format));
  const bool yuv422 = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3 &&
                      desc->log2_chroma_w == 1 && desc->log2_chroma_h == 0;
  return yuv422 ? kPixelTypeYUY2 : kPixelTypeYV12;
}

// The host frame's planes as grids of the decoded planes' samples.
std::vector<SampleGrid<uint8_t>> HostGrids(const PVideoFrame& frame, const VideoInfo& vi, const PixelLayout& layout) {
  // Shifts become subsampling factors: a chroma shift of 1 means one chroma sample per 2 pixels.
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
  // Y is read every 2 bytes, U from byte 1 and V from byte 3 every 4. For width 5 that is 5 Y, 3 U
  // and 2 V samples.
  if (layout.yuv)  // Y0 U0 Y1 V0 | Y2 U1 Y3 V1: an odd width's last pixel has a U but no V
    return {{base, pitch, 2, w, h},
            {base + 1, pitch, 4, (w + 1) / 2, h, sub_x, sub_y},
            {base + 3, pitch, 4, w / 2, h, sub_x, sub_y}};
  // Packed RGB is one grid whose step is a whole pixel, so its channels move together.
  return {{base, pitch, layout.bytes_per_pixel, w, h}};
}

// Field order as the decoded picture has it: it outranks the container, which may say nothing (DV) or
// the opposite (H.264 in Matroska).
FieldOrder PictureFieldOrder(const AVFrame& picture, FieldOrder container) {
  // Only a picture the decoder marks interlaced overrides the container; a progressive one keeps
  // the container's order.
  if (!picture.interlaced_frame) return container;
  return picture.top_field_first ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst;
}

}  // namespace

MediaVideo::MediaVideo(MediaFile& file, const IndexedStream& packets, int pixel_type, const StreamFacts& facts,
                       std::optional<Rate> rate, int64_t cache_bytes)
    : path_(file.Path()), seeker_(file, packets, cache_bytes), facts_(facts) {
  // Checked before Picture(0), which needs at least one picture.
  if (seeker_.Count() == 0) throw MediaError("MediaSource: the video of '" + path_ + "' holds no picture");
  const AVFrame& first = seeker_.Picture(0);
  // Must come before the converter, which is built from width_, height_, the matrix and the range
  // set here.
  ReadPictureFacts(file.Format(), *file.Format().streams[packets.stream], first);
  pixel_type_ = pixel_type != kPixelTypeNone ? pixel_type : DefaultPixelType(first.format);
  const PixelFormat& format = PixelFormatOf(pixel_type_);
  converter_.emplace(format.decoded, width_, height_, facts_.matrix, facts_.full_range,
                     "cannot convert the video of '" + path_ + "' to " + std::string(format.name));
  converter_->Convert(first);  // a conversion that cannot be made fails here, not on some later frame
  // The timeline is planned from the decoded pictures' times, the stream's nominal rate and any
  // rate the caller asked for.
  timeline_ = PlanFrames(seeker_.Times(), facts_.nominal_rate, rate);
}

void MediaVideo::ReadPictureFacts(const AVFormatContext& format, const AVStream& stream, const AVFrame& first) {
  width_ = first.width;
  height_ = first.height;
  // A matrix the container tagged is kept. Otherwise the picture's colorspace is used, and failing
  // that the height decides: 1920x1080 gives BT.709, 720x576 gives BT.601.
  if (!facts_.matrix_tagged) {
    const std::optional<ColourMatrix> matrix = MatrixOfAv(first.colorspace);
    facts_.matrix_tagged = matrix.has_value();
    // The usual convention for untagged video.
    facts_.matrix = matrix.value_or(height_ >= 720 ? ColourMatrix::kBt709 : ColourMatrix::kBt601);
  }
  // Full range is never turned off here: the container, the picture's range or a full-range pixel
  // format each switch it on.
  facts_.full_range = facts_.full_range || first.color_range == AVCOL_RANGE_JPEG ||
                      PictureConverter::FullRangeFormat(first.format);
  facts_.field_order = PictureFieldOrder(first, facts_.field_order);
  const AVRational sar = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(&format),
                                                      const_cast<AVStream*>(&stream), const_cast<AVFrame*>(&first));
  // An unknown ratio (a zero part) leaves the aspect the stream facts already hold.
  if (sar.num > 0 && sar.den > 0) facts_.sample_aspect = ReducedAspect(sar.num, sar.den);
}

void MediaVideo::Describe(VideoInfo& vi) const {
  // A 1920x1080 picture turned 90 degrees gives a 1080x1920 clip.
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
  const bool turned = facts_.rotation == 90 || facts_.rotation == 270;
  // A turned picture's sample aspect is inverted, for example 4:3 becomes 3:4.
  properties.sample_aspect = turned ? AspectRatio{facts_.sample_aspect.den, facts_.sample_aspect.num} : facts_.sample_aspect;
}

// The decoder's picture itself as the host frame, when its planes already lie as a host frame's do: in
// one buffer, the two chroma planes with one pitch, upright and in the clip's own format.
PVideoFrame MediaVideo::Adopted(const AVFrame& picture, ScriptEnvironment& env) const {
  const PixelFormat& format = PixelFormatOf(pixel_type_);
  // Any failed condition returns an empty frame, and Frame then copies instead.
  if (!format.layout.planar || facts_.rotation != 0 || !PictureConverter::SameLayout(picture.format, format.decoded) ||
      !picture.buf[0] || picture.buf[1] || picture.linesize[0] <= 0 || picture.linesize[1] <= 0 ||
      picture.linesize[1] != picture.linesize[2] || picture.width != width_ || picture.height != height_)
    return {};
  const uint8_t* begin = picture.buf[0]->data;
  const uint8_t* end = begin + picture.buf[0]->size;
  // Chroma planes are taken as halved vertically: a height of 1081 gives 541 chroma rows.
  const int chroma_height = (picture.height + 1) / 2;
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? picture.height : chroma_height;
    // Each plane's rows must lie wholly inside buf[0], whose size bounds what the host frame may
    // address.
    if (picture.data[plane] < begin || picture.data[plane] + int64_t{picture.linesize[plane]} * rows > end) return {};
  }
  // U and V are stored as offsets from data[0], so they must not lie before it.
  if (picture.data[1] < picture.data[0] || picture.data[2] < picture.data[0]) return {};
  FrameLayout layout;
  layout.row_size = picture.width;
  layout.height = picture.height;
  layout.pitch = picture.linesize[0];
  layout.pitch_uv = picture.linesize[1];
  layout.offset_u = static_cast<int>(picture.data[1] - picture.data[0]);
  layout.offset_v = static_cast<int>(picture.data[2] - picture.data[0]);
  // The host frame spans from the start of Y to the end of the decoder's buffer.
  layout.bytes = end - picture.data[0];
  AvPtr<AVFrame> reference = NewFrame();
  // The extra reference keeps the decoder's buffer alive as long as the host frame holds it. Its
  // deleter releases it when the last holder goes.
  if (av_frame_ref(reference.get(), &picture) < 0) throw std::bad_alloc();
  std::shared_ptr<AVFrame> hold(reference.release(), [](AVFrame* f) { av_frame_free(&f); });
  return env.Frames().Adopt(picture.data[0], layout, std::move(hold));
}

PVideoFrame MediaVideo::Frame(int n, const VideoInfo& vi, ScriptEnvironment& env) {
  // The timeline maps clip frame n to a source picture index, which may repeat or skip pictures.
  const AVFrame& picture = converter_->Convert(seeker_.Picture(timeline_.SourceFrame(n)));
  if (PVideoFrame adopted = Adopted(picture, env)) return adopted;
  const PixelLayout& layout = PixelFormatOf(pixel_type_).layout;
  const int bytes = DecodedSampleBytes(layout);
  PVideoFrame frame = env.NewVideoFrame(vi);
  const std::vector<SampleGrid<uint8_t>> grids = HostGrids(frame, vi, layout);
  for (size_t plane = 0; plane < grids.size(); ++plane) {
    const bool chroma = plane > 0;
    const SampleGrid<const uint8_t> from{picture.data[plane], picture.linesize[plane], bytes, 0, 0,
                                         chroma ? 1 << layout.chroma_shift_x : 1, chroma ? 1 << layout.chroma_shift_y : 1};
    // Each plane is turned by (360 - rotation) % 360, so rotation 90 gives 270 and rotation 0
    // gives 0.
    CopyTurned(from, width_, height_, grids[plane], (360 - facts_.rotation) % 360, bytes);
  }
  return frame;
}

}  // namespace frameserve
