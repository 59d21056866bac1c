/*
 * Hands back the decoder's own picture when its layout and size already match the clip, else
 * converts it through libswscale into a frame this object owns. yuvj formats are read as their
 * limited-range twins, and their full range is carried into the colour details instead. The scaler
 * and output frame persist across calls, so each result lasts only until the next Convert.
 */
#include "frameserver/sources/picture_convert.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "frameserver/env/errors.h"

namespace frameserve {
namespace {

// The full-range ("JPEG") formats FFmpeg keeps apart from their twins only by name.
AVPixelFormat LimitedTwin(int format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    default: return static_cast<AVPixelFormat>(format);
  }
}

int SwsColourSpace(ColourMatrix matrix) {
  switch (matrix) {
    case ColourMatrix::kBt709: return SWS_CS_ITU709;
    case ColourMatrix::kBt2020: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
  }
}

}  // namespace

PictureConverter::PictureConverter(AVPixelFormat target, int width, int height, ColourMatrix matrix, bool full_range,
                                   std::string failure)
    : target_(target), width_(width), height_(height), matrix_(matrix), full_range_(full_range), failure_(std::move(failure)) {}

PictureConverter::~PictureConverter() { sws_freeContext(scaler_); }

bool PictureConverter::SameLayout(int format, AVPixelFormat target) { return LimitedTwin(format) == target; }

bool PictureConverter::FullRangeFormat(int format) { return LimitedTwin(format) != format; }

const AVFrame& PictureConverter::Convert(const AVFrame& picture) {
  // A yuvj420p picture of the clip's size passes for a YUV420P target untouched, with no copy.
  if (SameLayout(picture.format, target_) && picture.width == width_ && picture.height == height_) return picture;
  const AVPixelFormat source = LimitedTwin(picture.format);
  // Bicubic, as ffmpeg's own conversions are made.
  scaler_ = sws_getCachedContext(scaler_, picture.width, picture.height, source, width_, height_, target_, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler_) throw MediaError("MediaSource: " + failure_ + ": libswscale cannot make it from " +
                                 (av_get_pix_fmt_name(source) ? av_get_pix_fmt_name(source) : "this format"));
  const AVPixFmtDescriptor* to = av_pix_fmt_desc_get(target_);
  // A yuvj name counts as full range even when full_range_ is false.
  const bool full_source = full_range_ || source != picture.format;
  const int* coefficients = sws_getCoefficients(SwsColourSpace(matrix_));
  // RGB is full range; YUV keeps the source's range.
  const bool full_target = (to->flags & AV_PIX_FMT_FLAG_RGB) || full_source;
  // Brightness 0 and contrast and saturation 1 << 16, which is 1.0 in swscale's 16.16 fixed point,
  // so only the matrix and ranges act.
  sws_setColorspaceDetails(scaler_, coefficients, full_source, coefficients, full_target, 0, 1 << 16, 1 << 16);
  // The buffer is allocated on the first conversion only; after that the format already equals
  // target_, so the same frame is reused at the clip's size.
  if (converted_->format != target_) {
    converted_->format = target_;
    converted_->width = width_;
    converted_->height = height_;
    if (av_frame_get_buffer(converted_.get(), 0) < 0) throw std::bad_alloc();
  }
  sws_scale(scaler_, picture.data, picture.linesize, 0, picture.height, converted_->data, converted_->linesize);
  return *converted_;
}

}  // namespace frameserve
