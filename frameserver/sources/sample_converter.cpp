#include "frameserver/sources/sample_converter.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "frameserver/env/errors.h"

namespace frameserve {

SampleConverter::SampleConverter(const SampleFormat& type, int channels, std::string failure)
    : type_(type), channels_(channels), failure_(std::move(failure)) {}

void SampleConverter::Configure(const AVFrame& frame) {
  // The same layout in and out, whatever it names: the channels pass in their order, never mixed.
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels_);
  SwrContext* made = nullptr;
  CheckAv(swr_alloc_set_opts2(&made, &layout, type_.av, frame.sample_rate, &layout,
                              static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr),
          failure_);
  swr_.reset(made);
  CheckAv(swr_init(swr_.get()), failure_);
  swr_format_ = frame.format;
}

void SampleConverter::Convert(const AVFrame& frame, int from, int count, uint8_t* out) {
  if (count <= 0) return;
  if (!swr_ || frame.format != swr_format_) Configure(frame);
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const int bytes = av_get_bytes_per_sample(format);
  const bool planar = av_sample_fmt_is_planar(format);
  // The frame's planes from sample `from` on.
  planes_.resize(static_cast<size_t>(planar ? channels_ : 1));
  for (size_t p = 0; p < planes_.size(); ++p)
    planes_[p] = frame.extended_data[p] + static_cast<ptrdiff_t>(from) * bytes * (planar ? 1 : channels_);
  const bool narrow = type_.av_valid_bits == 24;
  const size_t samples = static_cast<size_t>(count) * static_cast<size_t>(channels_);
  if (narrow) wide_.resize(samples * 4);
  uint8_t* target = narrow ? wide_.data() : out;
  if (swr_convert(swr_.get(), &target, count, planes_.data(), count) != count) throw MediaError(failure_);
  // Little-endian: a 32-bit sample's upper three bytes are its bytes 1 to 3.
  if (narrow)
    for (size_t i = 0; i < samples; ++i) std::copy_n(&wide_[4 * i + 1], 3, out + 3 * i);
}

}  // namespace frameserve
