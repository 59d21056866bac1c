// SoundTrace's construction, seen from a script: the output geometry, the clamps that show in it, and
// the clips it refuses.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/plugin_fixture.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::Argument;
using test_support::ScriptedClip;
using test_support::Video;
using test_support::WithAudio;

// Made invokes SoundTrace with the child as the first, unnamed argument followed by any named
// extras.
class SoundTraceSetup : public test_support::PluginTest {
 protected:
  // Each call makes a fresh ScriptedClip, and the returned handle takes its raw pointer.
  PClip Clip(const VideoInfo& vi) { return new ScriptedClip(vi); }
  const VideoInfo& Made(const PClip& child, std::initializer_list<Argument> extra = {}) {
    std::vector<Argument> args{{"", child}};
    args.insert(args.end(), extra);
    // Keeping the filter in the member keeps the VideoInfo reference returned below valid until
    // the next call to Made.
    made = env.Invoke("SoundTrace", args).AsClip();
    return made->GetVideoInfo();
  }
  PClip made;
};

TEST_F(SoundTraceSetup, DefaultsMakeAStripBelowThePicture) {
  const VideoInfo in = WithAudio(Video(720, 480, kPixelTypeYV12, 250, 30000, 1001), 48000, 6, kSampleFloat);
  const VideoInfo& out = Made(Clip(in));
  // The default panel adds 80 rows below a 480-row picture.
  EXPECT_EQ(out.height, 560);
  // Everything but the height is the child's.
  EXPECT_EQ(out.width, in.width);
  EXPECT_EQ(out.num_frames, in.num_frames);
  EXPECT_EQ(out.fps_numerator, in.fps_numerator);
  EXPECT_EQ(out.fps_denominator, in.fps_denominator);
  EXPECT_EQ(out.pixel_type, in.pixel_type);
  EXPECT_EQ(out.audio_samples_per_second, in.audio_samples_per_second);
  EXPECT_EQ(out.sample_type, in.sample_type);
  EXPECT_EQ(out.nchannels, in.nchannels);
  EXPECT_EQ(out.num_audio_samples, in.num_audio_samples);
}

TEST_F(SoundTraceSetup, PanelHeightAndLayoutShowInTheOutputHeight) {
  struct Case {
    const char* name;
    int picture_height;
    std::vector<Argument> args;
    int output_height;
  };
  // Heights under 10 fall back to the default 80 rows, 10 and 33 are kept as given, and 1000 is
  // cut to the picture's 480 (960 in all); an 8-row picture cuts the default to 8 (16). A top of
  // -7 keeps the strip, while 0 or 450 lays the panel over the picture and leaves 480 rows.
  const std::vector<Case> cases = {
      {"height 9 means the default", 480, {{"height", 9}}, 560},
      {"height 0 means the default", 480, {{"height", 0}}, 560},
      {"height 10 is kept", 480, {{"height", 10}}, 490},
      {"height above the picture's", 480, {{"height", 1000}}, 960},
      {"an odd height is not rounded", 480, {{"height", 33}}, 513},
      {"a picture of 8 rows caps the panel", 8, {}, 16},
      {"top -7 selects the strip", 480, {{"top", -7}}, 560},
      {"top 0 lays the panel over the picture", 480, {{"top", 0}}, 480},
      {"top past the bottom stays over the picture", 480, {{"top", 450}}, 480},
      {"fill false does not stop the strip", 480, {{"fill", false}}, 560},
      {"overlay with every argument", 480, {{"frames", 50}, {"top", 3}, {"height", 11}, {"fill", false}, {"channel", 7}}, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the picture height varies between cases; width, format and audio stay the same.
    const PClip child = Clip(WithAudio(Video(64, c.picture_height, kPixelTypeYUY2), 48000));
    std::vector<Argument> args{{"", child}};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(env.Invoke("SoundTrace", args).AsClip()->GetVideoInfo().height, c.output_height);
  }
}

// I420 is accepted as well although the refusal names only YUY2 and YV12; each 32-row picture gets
// a 32-row panel, 64 rows in all.
TEST_F(SoundTraceSetup, AcceptsTheThreeFormatsAndRefusesOthers) {
  for (int format : {kPixelTypeYUY2, kPixelTypeYV12, kPixelTypeI420})
    EXPECT_EQ(Made(Clip(WithAudio(Video(32, 32, format), 8000))).height, 64);
  EXPECT_SCRIPT_ERROR(Made(Clip(WithAudio(Video(32, 32, kPixelTypeRGB32), 8000))), "SoundTrace : YUY2, YV12 only");
}

// An accepted format without audio is refused for its audio, but RGB32 without audio gets the
// format error, so the format is checked first.
TEST_F(SoundTraceSetup, FormatIsCheckedBeforeAudio) {
  EXPECT_SCRIPT_ERROR(Made(Clip(Video(32, 32, kPixelTypeYV12))), "SoundTrace : clip has no audio");
  EXPECT_SCRIPT_ERROR(Made(Clip(Video(32, 32, kPixelTypeYUY2))), "SoundTrace : clip has no audio");
  EXPECT_SCRIPT_ERROR(Made(Clip(Video(32, 32, kPixelTypeRGB32))), "SoundTrace : YUY2, YV12 only");
}

TEST_F(SoundTraceSetup, RefusesClipsWithoutAUsableWindow) {
  struct Case {
    const char* name;
    VideoInfo vi;
    const char* error;
  };
  VideoInfo unknown_type = WithAudio(Video(32, 32, kPixelTypeYV12), 48000);
  unknown_type.sample_type = 3;
  // A frame rate of 1/10000 makes each frame 10000 s, so the 5-frame window is 50000 s, 2.4e9
  // samples at 48000 Hz, past 2^31.
  VideoInfo huge_samples = WithAudio(Video(32, 32, kPixelTypeYV12, 10, 1, 10000), 48000);  // 50000 s
  // At 1/1000 the window is 5000 s, 2.4e8 samples, which over 8 float channels passes 2^31 bytes.
  VideoInfo huge_bytes = WithAudio(Video(32, 32, kPixelTypeYV12, 10, 1, 1000), 48000, 8, kSampleFloat);
  // One second of the largest rate over the largest channel count: the byte count passes 2^63.
  VideoInfo huge_channels = WithAudio(Video(32, 32, kPixelTypeYV12, 10, 5, 1), INT32_MAX, INT32_MAX, kSampleFloat);
  // A negative rate gets the same too-large-window message as the overflowing windows.
  VideoInfo negative_rate = WithAudio(Video(32, 32, kPixelTypeYV12), -48000);
  const Case cases[] = {
      {"frame rate 0", WithAudio(Video(32, 32, kPixelTypeYV12, 10, 0, 1), 48000), "SoundTrace : clip has a frame rate of 0"},
      {"sample type 3", unknown_type, "SoundTrace : unsupported audio sample type 3"},
      {"window past 2^31 samples", huge_samples, "SoundTrace : audio window of 5 frames is too large"},
      {"window past 2^31 bytes", huge_bytes, "SoundTrace : audio window of 5 frames is too large"},
      {"window past 2^63 bytes", huge_channels, "SoundTrace : audio window of 5 frames is too large"},
      {"negative sample rate", negative_rate, "SoundTrace : audio window of 5 frames is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_SCRIPT_ERROR(Made(Clip(c.vi)), c.error);
  }
}

// A chain of strips doubles the height each time when each asks for the largest panel; the row count
// must not wrap (a script of 23 such calls on a 480-row clip reached 0 rows).
TEST_F(SoundTraceSetup, StripThatWouldPassTheLargestFrameIsRefused) {
  // The panel is cut to the picture's 2^30 rows, so the strip would make 2^31 rows, one past
  // INT32_MAX, and is refused.
  const PClip tall = Clip(WithAudio(Video(32, 1 << 30, kPixelTypeYV12), 48000));
  EXPECT_SCRIPT_ERROR(Made(tall, {{"height", INT32_MAX}}),
                      "SoundTrace : a strip below 1073741824 rows would make the picture too tall");
  // One row fewer gives a panel of 2^30 - 1 rows and a total of 2^31 - 2, INT32_MAX - 1, which
  // fits.
  EXPECT_EQ(Made(Clip(WithAudio(Video(32, (1 << 30) - 1, kPixelTypeYV12), 48000)), {{"height", INT32_MAX}}).height,
            INT32_MAX - 1);
}

// A construction that throws must neither keep nor drop a reference to the child, so its count is
// 1 before and after.
TEST_F(SoundTraceSetup, FailedConstructionLeavesTheChildAsItWas) {
  auto* child = new ScriptedClip(Video(32, 32, kPixelTypeYV12));
  const PClip held(child);
  ASSERT_EQ(child->RefCount(), 1);
  EXPECT_SCRIPT_ERROR(Made(held), "SoundTrace : clip has no audio");
  EXPECT_EQ(child->RefCount(), 1);
}

// The caller's handle is the filter's only holder, and the filter adds exactly one reference to
// the child, given back when the filter goes.
TEST_F(SoundTraceSetup, FilterHoldsOneReferenceToItsChild) {
  auto* child = new ScriptedClip(WithAudio(Video(32, 32, kPixelTypeYV12), 8000));
  const PClip held(child);
  {
    const PClip filter = env.Invoke("SoundTrace", std::vector<Argument>{{"", held}}).AsClip();
    EXPECT_EQ(filter->RefCount(), 1);
    EXPECT_EQ(child->RefCount(), 2);
  }
  EXPECT_EQ(child->RefCount(), 1);
}

// A wrong type is refused with the argument's name, the type wanted and the type given.
TEST_F(SoundTraceSetup, ArgumentsOfTheWrongTypeAreRefusedByName) {
  const PClip child = Clip(WithAudio(Video(32, 32, kPixelTypeYV12), 8000));
  EXPECT_SCRIPT_ERROR(Made(child, {{"frames", "two"}}), "SoundTrace: argument 'frames' must be an int, got a string");
  EXPECT_SCRIPT_ERROR(Made(child, {{"fill", 1}}), "SoundTrace: argument 'fill' must be a bool, got an int");
}

}  // namespace
