// A quick picture scaled down must keep the colours and the places of the exact one at full size: the
// quick path scales in two steps (YUV first, then RGB), and a range or matrix read twice, or not at
// all, would shift every colour.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "frameserver/env/script_environment.h"
#include "frameserver/pictures/rgb_converter.h"
#include "tests/support/scripted_clip.h"

namespace {

using Rgb = std::array<int, 3>;

// Y, U, V or, for RGB32, B, G, R.
using Colour = std::array<uint8_t, 3>;

// The left half one colour, the right half another.
PClip HalvesClip(int pixel_type, int w, int h, Colour left, Colour right) {
  auto* clip = new test_support::ScriptedClip(test_support::Video(w, h, pixel_type, 1));
  const int pixel_bytes = pixel_type == kPixelTypeRGB32 ? 4 : pixel_type == kPixelTypeYUY2 ? 2 : 1;
  clip->pixel = [=](int plane, int x, int, int) -> uint8_t {
    // Chroma planes of the planar formats are half as wide: their columns count double.
    const int column = (pixel_bytes == 1 && plane != 0 ? 2 * x : x / pixel_bytes);
    const Colour& c = column < w / 2 ? left : right;
    if (pixel_type == kPixelTypeRGB32) return x % 4 == 3 ? 255 : c[x % 4];
    if (pixel_type == kPixelTypeYUY2) return x % 2 == 0 ? c[0] : x % 4 == 1 ? c[1] : c[2];
    return c[plane];
  };
  return clip;
}

Rgb At(const AVFrame& rgb, int x, int y) {
  const uint8_t* p = rgb.data[0] + static_cast<ptrdiff_t>(y) * rgb.linesize[0] + 3 * x;
  return {p[0], p[1], p[2]};
}

struct ScaledCase {
  const char* name;
  int pixel_type;
  frameserve::ClipProperties colours;
};
void PrintTo(const ScaledCase& c, std::ostream* out) { *out << c.name; }

frameserve::ClipProperties Bt709Full() {
  frameserve::ClipProperties colours;
  colours.matrix = frameserve::ColourMatrix::kBt709;
  colours.full_range = true;
  return colours;
}

class QuickScaledPicture : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(QuickScaledPicture, KeepsTheColoursAndPlacesOfTheExactOne) {
  const ScaledCase& c = GetParam();
  constexpr int kWidth = 128, kHeight = 64;
  frameserve::ScriptEnvironment env;
  const PClip clip = HalvesClip(c.pixel_type, kWidth, kHeight, {200, 110, 150}, {60, 150, 100});
  const PVideoFrame frame = clip->GetFrame(0, &env);
  const VideoInfo& vi = clip->GetVideoInfo();
  frameserve::RgbConverter exact(vi, c.colours);
  frameserve::RgbConverter quick(vi, c.colours, frameserve::Precision::kQuick, kWidth / 2 - 6, kHeight / 2);
  const AVFrame& whole = exact.Convert(frame);
  const AVFrame& small = quick.Convert(frame);
  ASSERT_EQ(small.width, kWidth / 2 - 6);
  ASSERT_EQ(small.height, kHeight / 2);
  // Away from the edge between the halves, where scaling blends them.
  for (const auto& [x, y] : {std::pair{4, 4}, {small.width / 4, small.height / 2}, {3 * small.width / 4, 2},
                            {small.width - 3, small.height - 3}}) {
    SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
    const Rgb want = At(whole, x * kWidth / small.width, y * kHeight / small.height);
    const Rgb got = At(small, x, y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3) << "channel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, QuickScaledPicture,
                         ::testing::Values(ScaledCase{"YV12_bt601_limited", kPixelTypeYV12, {}},
                                           ScaledCase{"YV12_bt709_full", kPixelTypeYV12, Bt709Full()},
                                           ScaledCase{"YUY2_bt709_full", kPixelTypeYUY2, Bt709Full()},
                                           ScaledCase{"RGB32", kPixelTypeRGB32, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
