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

// A scaler from the clip's planes to format, reading YUV by the clip's matrix and range; YUV it makes
// keeps them, RGB gets the full 0-255. width and height: the size made, 0 for the clip's own.
AvPtr<SwsContext> NewScaler(const VideoInfo& vi, AVPixelFormat format, const ClipProperties& colours,
                            Precision precision = Precision::kExact, int width = 0, int height = 0);

}  // namespace frameserve
