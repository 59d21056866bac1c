// What the interface itself says of each pixel and sample type: how a frame holds its planes and how
// audio holds its samples. One row per type; the filters and the host's own tables ask a row, never a
// code. Standard library only, so the plug-in may use it.
#pragma once

#include <cstdint>

#include "host/video_info.h"

struct PixelLayout {
  int code;             // the clip's pixel_type
  int bytes_per_pixel;  // in the rows of the first plane, which holds luma (or all of an interleaved type)
  bool planar;          // U and V follow in planes of their own
  bool yuv;             // luma and chroma; else RGB, which has no chroma to subsample
  int chroma_shift_x;   // log2 of the pixels that share one chroma sample across, and down
  int chroma_shift_y;
};

// YUV first: a code is tested by mask, and these are the types a filter looks for.
inline constexpr PixelLayout kPixelLayouts[] = {
    {kPixelTypeYUY2, 2, false, true, 1, 0},  // Y0 U0 Y1 V0: 4:2:2 interleaved
    {kPixelTypeYV12, 1, true, true, 1, 1},   // Y, then V, then U: 4:2:0
    {kPixelTypeI420, 1, true, true, 1, 1},   // Y, then U, then V: 4:2:0
    {kPixelTypeRGB32, 4, false, false, 0, 0},  // B G R A
};

// The first row whose code the clip's pixel_type has, tested by mask as the interface tests it; null
// for a type this interface does not know.
constexpr const PixelLayout* FindPixelLayout(int pixel_type) {
  for (const PixelLayout& layout : kPixelLayouts)
    if ((pixel_type & layout.code) == layout.code) return &layout;
  return nullptr;
}

struct SampleLayout {
  int code;         // the clip's sample_type
  int width;        // bytes of one channel sample
  bool floating;    // IEEE float; else a little-endian integer, unsigned when it is one byte wide
  uint8_t silence;  // the byte that fills silence: the midpoint 0x80 of unsigned 8-bit, else 0
};

inline constexpr SampleLayout kSampleLayouts[] = {
    {kSampleInt8, 1, false, 0x80},
    {kSampleInt16, 2, false, 0},
    {kSampleInt24, 3, false, 0},
    {kSampleInt32, 4, false, 0},
    {kSampleFloat, 4, true, 0},
};

// Null for a sample type this interface does not know.
constexpr const SampleLayout* FindSampleLayout(int sample_type) {
  for (const SampleLayout& layout : kSampleLayouts)
    if (layout.code == sample_type) return &layout;
  return nullptr;
}

// Bytes of one channel sample; 0 for a sample type this interface does not know.
constexpr int SampleWidth(int sample_type) {
  const SampleLayout* layout = FindSampleLayout(sample_type);
  return layout ? layout->width : 0;
}

// The byte that fills silence of a sample type; 0 for one this interface does not know.
constexpr uint8_t SilenceByte(int sample_type) {
  const SampleLayout* layout = FindSampleLayout(sample_type);
  return layout ? layout->silence : 0;
}
