// The host's facts of each pixel type, one row per type: what the interface says of its planes
// (host/formats.h), what scripts and reports call it, and what FFmpeg and files call it.
#pragma once

#include <string_view>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "host/formats.h"

namespace frameserve {

struct PixelFormat {
  PixelLayout layout;
  std::string_view name;         // as scripts and reports write it: "YV12"
  AVPixelFormat stored;          // the planes as writers store them, YUY2 unpacked: "yuv422p"
  AVPixelFormat decoded;         // the planes MediaSource makes a frame from: planar YUV, laid out by the source
  const char* y4m_colourspace;   // the C tag of a YUV4MPEG2 header; null for a type Y4M cannot hold
};

// The row of the clip's pixel_type, by its exact code; throws Error for a type the host does not know.
const PixelFormat& PixelFormatOf(int pixel_type);
// Null for a type the host does not know.
const PixelFormat* FindPixelFormat(int pixel_type);
// By name, in any case; null for a name the host does not know.
const PixelFormat* PixelFormatNamed(std::string_view name);

}  // namespace frameserve
