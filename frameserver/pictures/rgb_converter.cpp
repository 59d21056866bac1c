/*
 * Turns a clip's frames into RGB24 pictures. The constructor picks either one scaler, or a 4:2:0
 * shrink followed by a same-size conversion. Convert copies each frame's planes into source_, runs
 * them through that chain and returns rgb_, the only frame it hands out.
 */
#include "frameserver/pictures/rgb_converter.h"

#include "frameserver/formats/pixel_formats.h"

namespace frameserve {

RgbConverter::RgbConverter(const VideoInfo& vi, const ClipProperties& colours, Precision precision, int width,
                           int height)
    : planes_(vi), sizes_(StoredPlaneSizes(vi)), source_(NewVideoFrame(PlanesPixelFormat(vi), vi.width, vi.height)),
      rgb_(NewVideoFrame(AV_PIX_FMT_RGB24, width > 0 ? width : vi.width, height > 0 ? height : vi.height)) {
  const PictureShape clip{PlanesPixelFormat(vi), vi.width, vi.height};
  const PictureShape rgb{AV_PIX_FMT_RGB24, rgb_->width, rgb_->height};
  const bool scaled = rgb.width != clip.width || rgb.height != clip.height;
  // Only a quick, resized YUV picture takes two steps: a 1920x1080 clip asked for at 640x360 is
  // shrunk to 640x360 YUV420P, then converted to RGB24 at that size.
  if (precision == Precision::kQuick && scaled && PixelFormatOf(vi.pixel_type).layout.yuv) {
    const PictureShape shrunk{AV_PIX_FMT_YUV420P, rgb.width, rgb.height};
    shrunk_ = NewVideoFrame(shrunk.format, shrunk.width, shrunk.height);
    shrinker_ = NewScaler(clip, shrunk, colours, precision);
    scaler_ = NewScaler(shrunk, rgb, colours, precision);
  } else {
    scaler_ = NewScaler(clip, rgb, colours, precision);
  }
}

const AVFrame& RgbConverter::Convert(const PVideoFrame& frame) {
  CopyPlanes(planes_.Of(frame), sizes_, source_.get());
  const AVFrame* from = source_.get();
  if (shrinker_) {
    sws_scale(shrinker_.get(), source_->data, source_->linesize, 0, source_->height, shrunk_->data, shrunk_->linesize);
    from = shrunk_.get();
  }
  // If a caller still holds rgb_'s buffers, this gives rgb_ new ones, so the caller's picture is
  // not overwritten by the scale below.
  CheckAv(av_frame_make_writable(rgb_.get()), "cannot allocate a video frame");
  sws_scale(scaler_.get(), from->data, from->linesize, 0, from->height, rgb_->data, rgb_->linesize);
  return *rgb_;
}

}  // namespace frameserve
