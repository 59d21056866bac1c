// RGB frames as PNG through libpng: the exact look, as `render -o frame.png` writes it.
#pragma once

#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace frameserve {

// An RGB24 frame as a PNG file's bytes. Throws MediaError.
std::string EncodePng(const AVFrame& rgb);

}  // namespace frameserve
