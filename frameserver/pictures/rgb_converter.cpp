#include "frameserver/pictures/rgb_converter.h"

namespace frameserve {

RgbConverter::RgbConverter(const VideoInfo& vi, const ClipProperties& colours, Precision precision, int width,
                           int height)
    : planes_(vi), sizes_(StoredPlaneSizes(vi)), source_(NewVideoFrame(PlanesPixelFormat(vi), vi.width, vi.height)),
      rgb_(NewVideoFrame(AV_PIX_FMT_RGB24, width > 0 ? width : vi.width, height > 0 ? height : vi.height)),
      scaler_(NewScaler(vi, AV_PIX_FMT_RGB24, colours, precision, rgb_->width, rgb_->height)) {}

const AVFrame& RgbConverter::Convert(const PVideoFrame& frame) {
  CopyPlanes(planes_.Of(frame), sizes_, source_.get());
  CheckAv(av_frame_make_writable(rgb_.get()), "cannot allocate a video frame");
  sws_scale(scaler_.get(), source_->data, source_->linesize, 0, source_->height, rgb_->data, rgb_->linesize);
  return *rgb_;
}

}  // namespace frameserve
