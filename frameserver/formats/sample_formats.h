// The host's facts of each sample type, one row per type: what the interface says of its samples
// (host/formats.h), what scripts and reports call it, and what FFmpeg, FFMS2, WAV and Matroska call it.
#pragma once

#include <string_view>

extern "C" {
#include <libavutil/samplefmt.h>
}
#include <ffms.h>

#include "host/formats.h"

namespace frameserve {

struct SampleFormat {
  SampleLayout layout;
  std::string_view name;         // as scripts write it: "16bit"
  std::string_view description;  // as reports write it: "16-bit signed"
  AVSampleFormat av;             // as the samples are handed to FFmpeg
  int av_valid_bits;             // bits that hold the sample when av is wider (24 of 32); else 0
  int ffms;                      // the FFMS2 format that decodes to this type (with av_valid_bits)
  uint16_t wav_format;           // the WAVE format tag: 1 integer PCM, 3 IEEE float
  const char* lossless_codec;    // the Matroska audio encoder that keeps every sample exactly
};

// The row of the clip's sample_type; throws Error for a type the host does not know.
const SampleFormat& SampleFormatOf(int sample_type);
// Null for a type the host does not know.
const SampleFormat* FindSampleFormat(int sample_type);
// By name, in any case; null for a name the host does not know.
const SampleFormat* SampleFormatNamed(std::string_view name);
// The type that FFMS2's sample format is served as, bits being the significant bits of the codec's
// samples (0 when it does not say): float for a format without a row of its own, which the source
// converts to float.
const SampleFormat& SampleFormatOfFfms(int ffms_format, int bits);

}  // namespace frameserve
