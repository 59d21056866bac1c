/*
 * Connects clip frames to FFmpeg: picks the planar format that matches the host pixel type,
 * allocates FFmpeg frames, copies a clip's planes into them padded to stored sizes, and builds
 * swscale converters set to the clip's colour matrix and range.
 */
#include "frameserver/pictures/av_util.h"

#include "frameserver/env/errors.h"
#include "frameserver/formats/picture_tags.h"
#include "frameserver/formats/pixel_formats.h"

namespace frameserve {

// PixelFormatOf throws Error for a pixel type the host does not know, so this does too.
AVPixelFormat PlanesPixelFormat(const VideoInfo& vi) { return PixelFormatOf(vi.pixel_type).stored; }

AvPtr<AVFrame> NewVideoFrame(AVPixelFormat format, int width, int height) {
  AvPtr<AVFrame> frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  // Alignment 0 lets FFmpeg choose the linesize alignment for the running CPU.
  CheckAv(av_frame_get_buffer(frame.get(), 0), "cannot allocate a video frame");
  return frame;
}

void CopyPlanes(std::span<const PlaneView> planes, const std::vector<PlaneSize>& sizes, AVFrame* frame) {
  // Gives the frame buffers of its own if they are shared with another frame, so the copy never
  // overwrites a picture someone else still holds.
  CheckAv(av_frame_make_writable(frame), "cannot allocate a video frame");
  // planes and sizes are indexed alike; sizes needs at least as many entries as planes.
  for (size_t p = 0; p < planes.size(); ++p) CopyPadded(planes[p], sizes[p], frame->data[p], frame->linesize[p]);
}

AvPtr<SwsContext> NewScaler(PictureShape from, PictureShape to, const ClipProperties& colours, Precision precision) {
  // Exact: chroma interpolated to every pixel and rounded accurately. Quick: the same colours by
  // swscale's SIMD converters, nearly twenty times faster at 1080p, chroma shared by pixel pairs.
  const int flags = precision == Precision::kExact
                        ? SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP
                        : SWS_BILINEAR;
  AvPtr<SwsContext> scaler(sws_getContext(from.width, from.height, from.format, to.width, to.height, to.format, flags,
                                          nullptr, nullptr, nullptr));
  if (!scaler) throw MediaError(std::string("cannot convert the video to ") + av_get_pix_fmt_name(to.format));
  const int* matrix = sws_getCoefficients(AvColourSpace(colours.matrix));  // SWS_CS_* are AVCOL_SPC_* values
  const bool rgb_out = av_pix_fmt_desc_get(to.format)->flags & AV_PIX_FMT_FLAG_RGB;
  const int full = colours.full_range ? 1 : 0;
  // Input range follows the clip; output range is full for RGB, else the clip's. Brightness 0 and
  // contrast and saturation of 1 << 16 (1.0 in 16.16 fixed point) leave colours as they are.
  sws_setColorspaceDetails(scaler.get(), matrix, full, matrix, rgb_out ? 1 : full, 0, 1 << 16, 1 << 16);
  return scaler;
}

AvPtr<SwsContext> NewScaler(const VideoInfo& vi, AVPixelFormat format, const ClipProperties& colours) {
  return NewScaler({PlanesPixelFormat(vi), vi.width, vi.height}, {format, vi.width, vi.height}, colours,
                   Precision::kExact);
}

}  // namespace frameserve
