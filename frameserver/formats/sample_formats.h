// The host's facts of each sample type, one row per type: what the interface says of its samples
// (host/formats.h), what scripts and reports call it, and what FFmpeg, WAV and Matroska call it.
#pragma once

#include <string_view>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "host/formats.h"

namespace frameserve {

struct SampleFormat {
  SampleLayout layout;
  std::string_view name;         // as scripts write it: "16bit"
  std::string_view description;  // as reports write it: "16-bit signed"
  AVSampleFormat av;             // as the samples are handed to FFmpeg, and as its decoders give them
                                 // (packed, or planar of the same sample)
  int av_valid_bits;             // bits that hold the sample when av is wider (24 of 32); else 0
  uint16_t wav_format;           // the WAVE format tag: 1 integer PCM, 3 IEEE float
  const char* lossless_codec;    // the Matroska audio encoder that keeps every sample exactly
};

// The row of the clip's sample_type; throws Error for a type the host does not know.
const SampleFormat& SampleFormatOf(int sample_type);
// Null for a type the host does not know.
const SampleFormat* FindSampleFormat(int sample_type);
// By name, in any case; null for a name the host does not know.
const SampleFormat* SampleFormatNamed(std::string_view name);
// The type a decoder's samples are served as, bits being the significant bits of the codec's samples
// (0 when it does not say): float for a format without a row of its own (double, 64-bit), which the
// source converts to float.
const SampleFormat& SampleFormatOfAv(AVSampleFormat decoded, int bits);

}  // namespace frameserve
