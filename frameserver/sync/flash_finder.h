// Finds flashes in the picture: frames whose brightness jumps well above the frame before.
#pragma once

#include <span>
#include <vector>

#include "host/plugin_interface.h"

namespace frameserve {

// Reads a frame's mean luma (0-255) in the clip's pixel type; chosen once, as the type is known.
class LumaMeter {
 public:
  // Throws Error for a pixel type the host does not know.
  explicit LumaMeter(const VideoInfo& vi);
  double operator()(const VideoFrame& frame) const;

 private:
  double (*mean_)(const VideoFrame& frame);
};

// The indices of lumas (one per frame, in order) where a flash or a cut to a bright picture begins:
// a rise over the frame before of half the span between the darkest and brightest frame at least,
// and of a sixth of the scale (a steady picture's noise never makes one). The first frame has no
// frame before it and is never one.
std::vector<int> FindFlashes(std::span<const double> lumas);

}  // namespace frameserve
