// A clip's frames as 8-bit RGB: what a .png holds and what the preview shows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/plugin_interface.h"

namespace frameserve {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows of R G B bytes, 3 * width to a row, top row first
};

// Exact for files; quick where the picture is made lossy anyway (a JPEG) and time counts.
enum class Precision { kExact, kQuick };

// Converts frames of one clip; the scaler is set up once, so a stream of frames pays only the conversion.
class RgbFrames {
 public:
  // Throws Error for a clip without video.
  explicit RgbFrames(const VideoInfo& vi, Precision precision = Precision::kExact);
  ~RgbFrames();
  RgbFrames(const RgbFrames&) = delete;
  RgbFrames& operator=(const RgbFrames&) = delete;

  // The frame in RGB; valid until the next call.
  const RgbImage& Convert(const PVideoFrame& frame);

 private:
  struct Scaler;
  std::unique_ptr<Scaler> scaler_;
  RgbImage rgb_;
};

// The image as a PNG file's bytes. Throws MediaError.
std::vector<uint8_t> EncodePng(const RgbImage& rgb);

}  // namespace frameserve
