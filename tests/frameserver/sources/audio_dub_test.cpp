/*
 * Tests AudioDub, called through the fixture's CallClip. The result takes its picture format,
 * frame count, rate and properties from the first clip. Its sound format, length and audio offset
 * come from the second clip. Frame requests go only to the first clip and audio requests only to
 * the second. A first clip without video or a second without audio is refused with an error naming
 * the missing half.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/frameserver/sources/sources_fixture.h"
#include "tests/support/scripted_clip.h"

namespace {

using test_support::ScriptedClip;
using test_support::SourcesTest;
using test_support::Video;
using test_support::WithAudio;

class AudioDubTest : public SourcesTest {};

TEST_F(AudioDubTest, PicturesOfTheFirstSoundOfTheSecond) {
  // This clip's own 8000 Hz mono sound must not show in the dub.
  auto* video = new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYUY2, 10, 30000, 1001), 8000, 1));
  // This clip's 32x16 YV12 picture with 99 frames must not show in the dub.
  auto* audio = new ScriptedClip(WithAudio(Video(32, 16, kPixelTypeYV12, 99), 44100, 6, kSampleFloat, 12345));
  // The PClips own the clips; the raw pointers are kept only to read their request logs.
  const PClip keep_video(video), keep_audio(audio);
  const PClip dub = CallClip("AudioDub", {{"", keep_video}, {"", keep_audio}});
  const VideoInfo& vi = dub->GetVideoInfo();
  EXPECT_EQ(vi.width, 16);
  EXPECT_EQ(vi.height, 8);
  EXPECT_EQ(vi.pixel_type, kPixelTypeYUY2);
  EXPECT_EQ(vi.num_frames, 10);
  EXPECT_EQ(vi.fps_numerator, 30000u);
  EXPECT_EQ(vi.fps_denominator, 1001u);
  EXPECT_EQ(vi.audio_samples_per_second, 44100);
  EXPECT_EQ(vi.nchannels, 6);
  EXPECT_EQ(vi.sample_type, kSampleFloat);
  EXPECT_EQ(vi.num_audio_samples, 12345);

  EXPECT_EQ(Bytes(dub->GetFrame(4, &env)), Bytes(video->GetFrame(4, &env)));
  // One request for frame 4 comes from the dub and one from the direct call, so the dub forwarded
  // exactly one.
  EXPECT_EQ(video->frame_requests, (std::vector<int>{4, 4}));
  // Room for 3 samples of 6 float channels.
  std::vector<float> buffer(6 * 3);
  dub->GetAudio(buffer.data(), -1, 3, &env);
  // The start of -1 is passed to the second clip unchanged.
  EXPECT_EQ(audio->audio_requests, (std::vector<test_support::AudioRequest>{{-1, 3}}));
  EXPECT_TRUE(video->audio_requests.empty());
  EXPECT_TRUE(audio->frame_requests.empty());
}

TEST_F(AudioDubTest, KeepsThePicturesPropertiesAndTheSoundsShift) {
  const PClip video(new ScriptedClip(Video(16, 8, kPixelTypeYV12)));
  const PClip audio(new ScriptedClip(WithAudio(Video(0, 0, kPixelTypeNone), 48000)));
  frameserve::ClipProperties picture, sound;
  picture.rotation = 90;
  picture.audio_offset = 1.5;  // the picture's own file's sound, which the dub replaces
  sound.audio_offset = -0.25;
  const frameserve::ScriptValue described_video({video, picture}), described_audio({audio, sound});
  const frameserve::ClipProperties dubbed =
      PropertiesOf(CallClip("AudioDub", {{"", described_video}, {"", described_audio}}));
  EXPECT_EQ(dubbed.rotation, 90);
  // The offset comes from the sound's clip: -0.25, not the picture's 1.5.
  EXPECT_EQ(dubbed.audio_offset, -0.25);
}

TEST_F(AudioDubTest, RefusesClipsWithoutTheirHalf) {
  const PClip silent(new ScriptedClip(Video(16, 8, kPixelTypeYV12)));
  const PClip sound_only(new ScriptedClip(WithAudio(Video(0, 0, kPixelTypeNone), 48000)));
  // The first clip has video here, so only the second clip's missing audio is reported.
  EXPECT_SCRIPT_ERROR(CallClip("AudioDub", {{"", silent}, {"", silent}}), "AudioDub: the second clip has no audio");
  // The check on the first clip's video fails first.
  EXPECT_SCRIPT_ERROR(CallClip("AudioDub", {{"", sound_only}, {"", sound_only}}), "AudioDub: the first clip has no video");
}

}  // namespace
