#include "frameserver/formats/sample_formats.h"

#include <array>
#include <string>

#include "frameserver/env/errors.h"
#include "frameserver/env/text.h"
#include "frameserver/formats/find_row.h"

namespace frameserve {
namespace {

constexpr const SampleLayout& Layout(int code) { return *FindSampleLayout(code); }

constexpr uint16_t kWavPcm = 1;
constexpr uint16_t kWavFloat = 3;

// FFmpeg has no 24-bit sample format: 24-bit PCM is decoded left-justified in 32 bits, and is served in
// its own three bytes again.
// FLAC is lossless up to 24 bits here (it cuts 32-bit samples to 24); PCM keeps the rest exactly.
constexpr std::array kSampleFormats = {
    SampleFormat{Layout(kSampleInt8), "8bit", "8-bit unsigned", AV_SAMPLE_FMT_U8, 0, kWavPcm, "pcm_u8"},
    SampleFormat{Layout(kSampleInt16), "16bit", "16-bit signed", AV_SAMPLE_FMT_S16, 0, kWavPcm, "flac"},
    SampleFormat{Layout(kSampleInt24), "24bit", "24-bit signed", AV_SAMPLE_FMT_S32, 24, kWavPcm, "flac"},
    SampleFormat{Layout(kSampleInt32), "32bit", "32-bit signed", AV_SAMPLE_FMT_S32, 0, kWavPcm,
                 "pcm_s32le"},
    SampleFormat{Layout(kSampleFloat), "float", "32-bit float", AV_SAMPLE_FMT_FLT, 0, kWavFloat,
                 "pcm_f32le"},
};

}  // namespace

const SampleFormat* FindSampleFormat(int sample_type) {
  return FindRow<SampleFormat>(kSampleFormats, [&](const SampleFormat& f) { return f.layout.code == sample_type; });
}

const SampleFormat& SampleFormatOf(int sample_type) {
  if (const SampleFormat* format = FindSampleFormat(sample_type)) return *format;
  throw Error("unknown sample type " + std::to_string(sample_type));
}

const SampleFormat* SampleFormatNamed(std::string_view name) {
  return FindRow<SampleFormat>(kSampleFormats, [&](const SampleFormat& f) { return SameName(f.name, name); });
}

const SampleFormat& SampleFormatOfAv(AVSampleFormat decoded, int bits) {
  // The 24-bit row comes before the 32-bit one, which takes 32-bit samples of any other depth.
  const AVSampleFormat packed = av_get_packed_sample_fmt(decoded);
  const SampleFormat* format = FindRow<SampleFormat>(kSampleFormats, [&](const SampleFormat& f) {
    return f.av == packed && (f.av_valid_bits == 0 || f.av_valid_bits == bits);
  });
  return format ? *format : SampleFormatOf(kSampleFloat);
}

}  // namespace frameserve
