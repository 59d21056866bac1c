// A media file opened by libavformat with its streams found, as ffmpeg opens it before reading.
#pragma once

#include <string>

#include "frameserver/av/av_handles.h"

namespace frameserve {

// Throws MediaError naming the path and FFmpeg's cause.
AvPtr<AVFormatContext> OpenMediaInput(const std::string& path);

}  // namespace frameserve
