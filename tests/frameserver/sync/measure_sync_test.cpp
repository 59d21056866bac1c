/*
 * Checks MeasureSync on a scripted clip with flashes and beeps. The checks cover four behaviours:
 * it requests every frame once and in order while reporting progress per frame, a window measures
 * only its own frames and samples, each flash is paired with its beep, and a clip lacking picture
 * or sound is refused. The fixture's clip logs its frame and audio requests, which the tests read
 * through the raw pointer while the PClip keeps the clip alive.
 */
#include "frameserver/sync/measure_sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/env/script_environment.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::MeasureSync;
using frameserve::SyncReport;
using frameserve::SyncWindow;
using test_support::ScriptedClip;
using test_support::Video;
using test_support::WithAudio;

// 4 s at 25 fps: flashes on frames 25 and 50 and 75; 1 kHz beeps of 20 ms at 48 kHz, 37 ms after the
// first two and 80 ms before the third, which reach half their peak 4 samples in.
class MeasureSyncTest : public ::testing::Test {
 protected:
  // 100 frames at 25 fps is 4 s, and 48 kHz gives 1920 samples a frame.
  MeasureSyncTest() : clip(new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYV12, 100), 48000, 1))), keep(clip) {
    // Luma 235 on every 25th frame but frame 0, 16 otherwise; chroma stays at 128.
    clip->pixel = [](int plane, int, int, int n) -> uint8_t { return plane ? 128 : n % 25 == 0 && n ? 235 : 16; };
    clip->sample = [](int64_t p, int) -> int64_t {
      // Frame 25 starts at sample 48000, so 49776 is 1776 samples or 37 ms late; 97776 is 37 ms
      // after 96000, and 140160 is 80 ms before 144000. 960 samples make 20 ms, and a 48-sample
      // period makes 1 kHz.
      for (const int64_t start : {49776, 97776, 140160}) {
        if (p >= start && p < start + 960)
          return std::lround(16000 * std::sin(2 * std::numbers::pi * static_cast<double>(p - start) / 48));
      }
      return 0;
    };
  }

  static std::vector<int> Frames(const SyncReport& r) {
    std::vector<int> frames;
    for (const auto& e : r.events) frames.push_back(e.frame);
    return frames;
  }

  frameserve::ScriptEnvironment env;
  ScriptedClip* clip;
  PClip keep;
};

TEST_F(MeasureSyncTest, ReadsTheWholeClipStraightThrough) {
  std::vector<int> told;
  const SyncReport r = MeasureSync(*clip, env, std::nullopt, [&](const frameserve::RenderProgress& p) {
    // Progress may be told more than once for a frame, so only changes above zero are kept.
    if (p.frames_done > 0 && (told.empty() || told.back() != p.frames_done)) told.push_back(p.frames_done);
    EXPECT_EQ(p.frames_total, 100);
  });
  std::vector<int> in_order(100);
  std::iota(in_order.begin(), in_order.end(), 0);
  EXPECT_EQ(clip->frame_requests, in_order);
  std::iota(in_order.begin(), in_order.end(), 1);
  EXPECT_EQ(told, in_order);
  ASSERT_EQ(Frames(r), (std::vector<int>{25, 50, 75}));
  // The onset is 4 samples into the burst: 49776 + 4 = 49780, which adds 4/48 ms = 1/12 ms to
  // every offset.
  EXPECT_DOUBLE_EQ(r.events[0].sound_time, 49780 / 48000.0);
  // This is the median of 37 + 1/12, 37 + 1/12 and −80 + 1/12.
  EXPECT_NEAR(*r.median_offset_ms, 37 + 1 / 12.0, 1e-9);
  EXPECT_NEAR(r.events[2].offset_ms, -80 + 1 / 12.0, 1e-9);
}

TEST_F(MeasureSyncTest, AWindowMeasuresItsOwnFramesAndTheirSound) {
  const SyncReport r = MeasureSync(*clip, env, SyncWindow{40, 30});
  EXPECT_EQ(clip->frame_requests.front(), 40);
  EXPECT_EQ(clip->frame_requests.back(), 69);
  // 40 frames at 1920 samples a frame: the window's sound starts at sample 76800.
  EXPECT_EQ(clip->audio_requests.front().start, 40 * 1920);
  ASSERT_EQ(Frames(r), (std::vector<int>{50}));
  // Frame 50 at 25 fps is 2 s.
  EXPECT_DOUBLE_EQ(r.events[0].picture_time, 2.0);
  // A window past the end is cut to the clip.
  EXPECT_EQ(Frames(MeasureSync(*clip, env, SyncWindow{70, 1000})), (std::vector<int>{75}));
}

TEST_F(MeasureSyncTest, NeedsPictureAndSound) {
  const auto error = [&](const VideoInfo& vi) -> std::string {
    ScriptedClip half(vi);
    try {
      MeasureSync(half, env, std::nullopt);
    } catch (const frameserve::Error& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(error(Video(16, 8, kPixelTypeYV12)), "the clip has no sound to measure against its picture");
  EXPECT_EQ(error(WithAudio(Video(0, 0, kPixelTypeNone, 0), 48000, 2, kSampleInt16, 4800)),
            "the clip has no picture to measure its sound against");
}

}  // namespace
