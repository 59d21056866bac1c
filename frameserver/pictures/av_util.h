// Frames for FFmpeg filled from a clip's, and scalers from a clip's planes.
#pragma once

#include <span>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "frameserver/av/av_handles.h"
#include "frameserver/env/clip_properties.h"
#include "frameserver/pictures/frame_planes.h"
#include "host/plugin_interface.h"

namespace frameserve {

// The format of the planes FramePlanes gives: yuv420p (YV12, I420), yuv422p (YUY2), bgra (RGB32).
AVPixelFormat PlanesPixelFormat(const VideoInfo& vi);

// A frame of the clip's size in format, its buffers allocated.
AvPtr<AVFrame> NewVideoFrame(AVPixelFormat format, int width, int height);
// The planes into frame (of PlanesPixelFormat and the clip's size), chroma padded as files store it.
void CopyPlanes(std::span<const PlaneView> planes, const std::vector<PlaneSize>& sizes, AVFrame* frame);

// Exact for files; quick where the picture is made lossy anyway (a preview's JPEG) and time counts.
enum class Precision { kExact, kQuick };

// A picture's format and size, as a scaler reads or makes it.
struct PictureShape {
  AVPixelFormat format;
  int width;
  int height;
};
// A scaler from pictures of one shape to another, reading YUV by the clip's matrix and range; YUV it
// makes keeps them, RGB gets the full 0-255.
AvPtr<SwsContext> NewScaler(PictureShape from, PictureShape to, const ClipProperties& colours, Precision precision);
// The exact one from the clip's planes to format, at the clip's size.
AvPtr<SwsContext> NewScaler(const VideoInfo& vi, AVPixelFormat format, const ClipProperties& colours);

}  // namespace frameserve
