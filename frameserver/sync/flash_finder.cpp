#include "frameserver/sync/flash_finder.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "frameserver/env/errors.h"
#include "host/formats.h"

namespace frameserve {
namespace {

constexpr double kLeastRise = 255.0 / 6;

// Luma is the first byte of each pixel of the first plane: the Y plane, or Y0 U Y1 V of YUY2.
double MeanOfLuma(const VideoFrame& frame, int bytes_per_pixel) {
  const int width = frame.GetRowSize() / bytes_per_pixel, height = frame.GetHeight();
  uint64_t sum = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = frame.GetReadPtr() + static_cast<ptrdiff_t>(y) * frame.GetPitch();
    for (int x = 0; x < width; ++x) sum += row[x * bytes_per_pixel];
  }
  return width * height > 0 ? static_cast<double>(sum) / (static_cast<double>(width) * height) : 0;
}

// B G R A: luma by BT.601's weights, in 8192ths.
double MeanOfRgb(const VideoFrame& frame, int bytes_per_pixel) {
  const int width = frame.GetRowSize() / bytes_per_pixel, height = frame.GetHeight();
  uint64_t sum = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = frame.GetReadPtr() + static_cast<ptrdiff_t>(y) * frame.GetPitch();
    for (int x = 0; x < width; ++x, row += bytes_per_pixel) sum += 934u * row[0] + 4809u * row[1] + 2449u * row[2];
  }
  return width * height > 0 ? static_cast<double>(sum) / 8192 / (static_cast<double>(width) * height) : 0;
}

}  // namespace

LumaMeter::LumaMeter(const VideoInfo& vi) {
  const PixelLayout* layout = FindPixelLayout(vi.pixel_type);
  if (!layout) throw Error("cannot measure pictures of unknown pixel type " + std::to_string(vi.pixel_type));
  mean_ = layout->yuv ? MeanOfLuma : MeanOfRgb;
  bytes_per_pixel_ = layout->bytes_per_pixel;
}

double LumaMeter::operator()(const VideoFrame& frame) const { return mean_(frame, bytes_per_pixel_); }

std::vector<int> FindFlashes(std::span<const double> lumas) {
  std::vector<int> flashes;
  if (lumas.size() < 2) return flashes;
  const auto [darkest, brightest] = std::minmax_element(lumas.begin(), lumas.end());
  const double rise = std::max(kLeastRise, (*brightest - *darkest) / 2);
  for (size_t n = 1; n < lumas.size(); ++n)
    if (lumas[n] - lumas[n - 1] >= rise) flashes.push_back(static_cast<int>(n));
  return flashes;
}

}  // namespace frameserve
