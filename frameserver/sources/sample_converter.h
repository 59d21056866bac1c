// Decoded audio in the clip's sample type, channels interleaved, converted as ffmpeg converts it
// (libswresample: planar to packed, double to float); 24-bit samples, which FFmpeg keeps in the upper
// three bytes of 32, are served in those three bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frameserver/av/av_handles.h"
#include "frameserver/formats/sample_formats.h"

namespace frameserve {

class SampleConverter {
 public:
  // failure: the start of an error's line, "MediaSource: cannot convert the audio of '<path>'".
  SampleConverter(const SampleFormat& type, int channels, std::string failure);

  // Samples [from, from + count) of frame, which has the clip's channels, into out.
  void Convert(const AVFrame& frame, int from, int count, uint8_t* out);

 private:
  void Configure(const AVFrame& frame);

  const SampleFormat& type_;
  int channels_;
  std::string failure_;
  AvPtr<SwrContext> swr_;
  int swr_format_ = AV_SAMPLE_FMT_NONE;  // the input format swr_ was made for
  std::vector<const uint8_t*> planes_;    // where the frame's samples to convert begin
  std::vector<uint8_t> wide_;             // 24-bit samples in 32 bits, before they are narrowed
};

}  // namespace frameserve
