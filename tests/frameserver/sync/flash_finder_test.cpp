#include "frameserver/sync/flash_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frameserver/env/script_environment.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::FindFlashes;
using test_support::ScriptedClip;
using test_support::Video;

struct Lumas {
  const char* name;
  std::vector<double> lumas;
  std::vector<int> flashes;
};

const Lumas kLumas[] = {
    {"single frames", {16, 16, 235, 16, 16, 235, 16}, {2, 5}},
    {"a cut to a bright picture that stays", {16, 16, 16, 200, 201, 199, 200}, {3}},
    {"the first frame bright", {235, 16, 16, 16}, {}},
    {"a slow fade", {16, 40, 64, 88, 112, 136, 160, 184, 208, 232}, {}},
    {"a steady picture's noise", {120, 121, 119, 122, 118, 120}, {}},
    {"a grey flash on a grey picture", {100, 100, 150, 100, 100}, {2}},
    {"a small rise among large ones", {16, 235, 16, 100, 16, 235}, {1, 5}},
    {"one frame", {235}, {}},
};

TEST(FindFlashes, RiseOverTheFrameBefore) {
  for (const Lumas& c : kLumas) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindFlashes(c.lumas), c.flashes);
  }
}

// Luma only: chroma, padding and the alpha byte do not count. Rows short and long, for the bytes
// summed one by one and eight at a time, bright enough to fill the sums' lanes.
TEST(LumaMeter, MeansTheLumaOfEachPixelType) {
  frameserve::ScriptEnvironment env;
  for (const int type : {kPixelTypeYV12, kPixelTypeI420, kPixelTypeYUY2})
    for (const int width : {6, 2102}) {
      SCOPED_TRACE(std::to_string(type) + ", " + std::to_string(width) + " wide");
      ScriptedClip clip(Video(width, 4, type));
      const int step = type == kPixelTypeYUY2 ? 2 : 1;
      // Luma 10 on the first row, 250 on the others; chroma 255.
      clip.pixel = [step](int plane, int x, int y, int) -> uint8_t { return plane != 0 || x % step ? 255 : y ? 250 : 10; };
      EXPECT_DOUBLE_EQ(frameserve::LumaMeter(clip.GetVideoInfo())(*clip.GetFrame(0, &env).get()), 190);
    }
  ScriptedClip rgb(Video(2, 2, kPixelTypeRGB32));
  // Pure red, green and blue by BT.601's weights, and white; alpha 0.
  rgb.pixel = [](int, int x, int y, int) -> uint8_t {
    const int pixel = x / 4 + 2 * y, byte = x % 4;
    return byte == 3 ? 0 : pixel == 3 ? 255 : byte == 2 - pixel ? 255 : 0;
  };
  EXPECT_NEAR(frameserve::LumaMeter(rgb.GetVideoInfo())(*rgb.GetFrame(0, &env).get()), 255 * (0.299 + 0.587 + 0.114 + 1) / 4,
              0.05);
}

}  // namespace
