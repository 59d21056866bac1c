#include "frameserver/sync/flash_finder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "frameserver/env/errors.h"
#include "host/formats.h"

namespace frameserve {
namespace {

constexpr double kLeastRise = 255.0 / 6;

// The luma bytes of a row of bytes: every byte (Step 1, a Y plane) or the even ones (Step 2, YUY2's
// Y0 U Y1 V). Eight bytes at a time, into four 16-bit lanes that take the even bytes and, for Step 1,
// the odd ones too, emptied before they can overflow: the compiler does not vectorise a plain byte
// loop at -O2, and this is most of what measuring a picture costs.
template <int Step>
uint64_t RowLuma(const uint8_t* row, int bytes) {
  constexpr uint64_t kEven = 0x00FF00FF00FF00FFull;
  constexpr int kWordsPerLaneFill = 128;  // each word adds at most 2 x 255 to a lane of 65535
  uint64_t total = 0;
  int x = 0;
  while (x + 8 <= bytes) {
    uint64_t lanes = 0;
    for (int words = 0; words < kWordsPerLaneFill && x + 8 <= bytes; ++words, x += 8) {
      uint64_t word;
      std::memcpy(&word, row + x, sizeof word);
      lanes += (word & kEven) + (Step == 1 ? (word >> 8) & kEven : 0);
    }
    total += (lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) + (lanes >> 32 & 0xFFFF) + (lanes >> 48);
  }
  for (; x < bytes; x += Step) total += row[x];
  return total;
}

template <int Step>
double MeanOfLuma(const VideoFrame& frame) {
  const int bytes = frame.GetRowSize(), height = frame.GetHeight();
  uint64_t sum = 0;
  for (int y = 0; y < height; ++y) sum += RowLuma<Step>(frame.GetReadPtr() + static_cast<ptrdiff_t>(y) * frame.GetPitch(), bytes);
  const double pixels = static_cast<double>(bytes / Step) * height;
  return pixels > 0 ? static_cast<double>(sum) / pixels : 0;
}

// B G R A: luma by BT.601's weights, in 8192ths.
double MeanOfRgb(const VideoFrame& frame) {
  const int width = frame.GetRowSize() / 4, height = frame.GetHeight();
  uint64_t sum = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = frame.GetReadPtr() + static_cast<ptrdiff_t>(y) * frame.GetPitch();
    for (int x = 0; x < width; ++x, row += 4) sum += 934u * row[0] + 4809u * row[1] + 2449u * row[2];
  }
  return width * height > 0 ? static_cast<double>(sum) / 8192 / (static_cast<double>(width) * height) : 0;
}

}  // namespace

LumaMeter::LumaMeter(const VideoInfo& vi) {
  const PixelLayout* layout = FindPixelLayout(vi.pixel_type);
  if (!layout) throw Error("cannot measure pictures of unknown pixel type " + std::to_string(vi.pixel_type));
  // Luma is the first byte of each pixel of the first plane in YUV; RGB has its own.
  mean_ = !layout->yuv ? MeanOfRgb : layout->bytes_per_pixel == 1 ? MeanOfLuma<1> : MeanOfLuma<2>;
}

double LumaMeter::operator()(const VideoFrame& frame) const { return mean_(frame); }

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
