// A clip's properties: picture size, frame rate, pixel type and the format of its audio.
#pragma once

#include <cstdint>

enum PixelType : int {
  // Tested by mask: a clip has a format when (pixel_type & code) == code.
  // Bits: 28 RGB, 29 YUV, 30 interleaved, 31 planar; the low bits tell the layout.
  kPixelTypeNone = 0,
  kPixelTypeRGB32 = 0x50000001,
  kPixelTypeYUY2 = 0x60000004,
  kPixelTypeYV12 = static_cast<int>(0xA0000008u),
  kPixelTypeI420 = static_cast<int>(0xA0000010u),
};

enum SampleType : int {
  kSampleInt8 = 1,  // unsigned, 128 is silence
  kSampleInt16 = 2,
  kSampleInt24 = 4,
  kSampleInt32 = 8,
  kSampleFloat = 16,
};

struct VideoInfo {
  int width = 0;
  int height = 0;
  unsigned fps_numerator = 0;
  unsigned fps_denominator = 1;
  int num_frames = 0;
  int pixel_type = kPixelTypeNone;
  int audio_samples_per_second = 0;  // 0: the clip has no audio
  int sample_type = kSampleInt16;
  int64_t num_audio_samples = 0;
  int nchannels = 0;

  bool HasVideo() const { return width > 0 && pixel_type != kPixelTypeNone; }
  bool HasAudio() const { return audio_samples_per_second != 0; }
  bool Is(int code) const { return (pixel_type & code) == code; }
  bool IsYUY2() const { return Is(kPixelTypeYUY2); }
  bool IsPlanar() const { return Is(kPixelTypeYV12) || Is(kPixelTypeI420); }
};
