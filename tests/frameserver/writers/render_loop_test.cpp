#include "frameserver/writers/render_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frameserver/env/script_environment.h"
#include "tests/support/scripted_clip.h"

namespace {

using test_support::ScriptedClip;
using test_support::Video;
using test_support::WithAudio;

// Writes down what it is handed, in order: "F<first byte of luma>" for a frame, "A<samples>" for audio.
class RecordingSink : public frameserve::Sink {
 public:
  void Frame(const PVideoFrame& frame) override { events.push_back("F" + std::to_string(frame->GetReadPtr()[0])); }
  void Audio(const uint8_t*, int64_t count) override { events.push_back("A" + std::to_string(count)); }
  void Finish() override { events.push_back("end"); }
  std::vector<std::string> events;
};

// Each frame is followed by the audio up to the next frame's start, so a muxer interleaves without
// buffering; audio past the frames follows in blocks of a second, each told as progress.
TEST(RenderLoop, InterleavesFramesWithTheirAudio) {
  frameserve::ScriptEnvironment env;
  // 25 fps at 48 kHz: 1920 samples a frame; the audio runs on to 3 s.
  ScriptedClip clip(WithAudio(Video(8, 4, kPixelTypeYV12, 10), 48000, 1, kSampleInt16, 144000));
  clip.pixel = [](int, int, int, int n) { return static_cast<uint8_t>(n); };
  RecordingSink sink;
  std::vector<std::string> progress;
  frameserve::RunRenderLoop(clip, env, sink, {1, 2}, {1920, 144000 - 1920}, [&](const frameserve::RenderProgress& p) {
    progress.push_back(std::to_string(p.frames_done) + "/" + std::to_string(p.frames_total) + " " +
                       std::to_string(p.samples_done) + "/" + std::to_string(p.samples_total));
  });
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"F1", "A1920", "F2", "A1920", "A48000", "A48000", "A42240", "end"}));
  EXPECT_EQ(progress, (std::vector<std::string>{"1/2 1920/142080", "2/2 3840/142080", "2/2 51840/142080",
                                                "2/2 99840/142080", "2/2 142080/142080"}));
  EXPECT_EQ(clip.frame_requests, (std::vector<int>{1, 2}));
}

TEST(RenderLoop, AudioOnlyAndVideoOnly) {
  frameserve::ScriptEnvironment env;
  ScriptedClip clip(WithAudio(Video(8, 4, kPixelTypeYV12, 3), 8000, 2));
  RecordingSink audio, video;
  frameserve::RunRenderLoop(clip, env, audio, {}, {100, 20000}, nullptr);
  EXPECT_EQ(audio.events, (std::vector<std::string>{"A8000", "A8000", "A4000", "end"}));
  EXPECT_EQ(clip.audio_requests, (std::vector<test_support::AudioRequest>{{100, 8000}, {8100, 8000}, {16100, 4000}}));
  frameserve::RunRenderLoop(clip, env, video, {0, 3}, {}, nullptr);
  EXPECT_EQ(video.events, (std::vector<std::string>{"F0", "F7", "F14", "end"}));
}

}  // namespace
