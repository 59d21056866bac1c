#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frameserver/filters/filters_fixture.h"
#include "tests/support/scripted_clip.h"

namespace {

using test_support::AudioRequest;
using test_support::MediaPath;
using test_support::ScriptedClip;
using test_support::Video;
using test_support::WithAudio;

class TrimTest : public test_support::FiltersTest {
 protected:
  PClip Trim(const PClip& clip, int first, int last) {
    return CallClip("Trim", {{"", clip}, {"", first}, {"", last}});
  }

  // Every frame's planes, one after the other, as ffmpeg's raw yuv420p.
  std::vector<uint8_t> Pictures(const PClip& clip) {
    std::vector<uint8_t> all;
    for (int n = 0; n < clip->GetVideoInfo().num_frames; ++n) {
      const std::vector<uint8_t> frame = Bytes(clip->GetFrame(n, &env));
      all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
  }
};

struct Cut {
  int first, last;
  const char* trim;   // ffmpeg's video filter for the same frames
  const char* atrim;  // and its audio filter for their sound
};
// 30 frames at 30000/1001 fps over 1.2 s of sound at 44100 Hz: frame n starts at sample
// floor(n x 1471.47), so frame 7 at 10300, 12 at 17657, 21 at 30900, 29 at 42672.
constexpr Cut kCuts[] = {
    {7, 20, "trim=start_frame=7:end_frame=21", "atrim=start_sample=10300:end_sample=30900"},
    {7, -5, "trim=start_frame=7:end_frame=12", "atrim=start_sample=10300:end_sample=17657"},
    {7, 0, "trim=start_frame=7", "atrim=start_sample=10300"},  // the sound past the last frame too
    {29, 29, "trim=start_frame=29", "atrim=start_sample=42672"},
    {0, 0, "null", "anull"},
};

TEST_F(TrimTest, EqualsFfmpegsTrimAndAtrim) {
  const std::string picture =
      MediaPath("ntsc.y4m", "-f lavfi -i testsrc=size=64x48:rate=30000/1001:duration=1.001 -pix_fmt yuv420p");
  const std::string sound =
      MediaPath("sound44.wav", "-f lavfi -i sine=frequency=300:sample_rate=44100:duration=1.2 -ac 2 -c:a pcm_s16le");
  const PClip clip = CallClip("AudioDub", {{"", Open(picture)}, {"", Open(sound)}});
  ASSERT_EQ(clip->GetVideoInfo().num_frames, 30);
  ASSERT_EQ(clip->GetVideoInfo().num_audio_samples, 52920);
  for (const Cut& cut : kCuts) {
    SCOPED_TRACE(cut.trim);
    const PClip trimmed = Trim(clip, cut.first, cut.last);
    const VideoInfo& vi = trimmed->GetVideoInfo();
    EXPECT_EQ(Pictures(trimmed), Ffmpeg(picture, std::string("-vf ") + cut.trim + " -f rawvideo"));
    EXPECT_EQ(Audio(trimmed, 0, vi.num_audio_samples), Ffmpeg(sound, std::string("-af ") + cut.atrim + " -f s16le"));
  }
}

struct Refusal {
  int first, last;
  const char* error;
};
constexpr Refusal kRefusals[] = {
    {-1, 0, "Trim: first frame -1 is before the clip's first frame 0"},
    {10, 0, "Trim: first frame 10 is past the clip's last frame 9"},
    {5, 3, "Trim: last frame 3 is before first frame 5"},
    {5, 10, "Trim: last frame 10 is past the clip's last frame 9"},
    {5, -6, "Trim: 6 frames from frame 5 go past the clip's last frame 9"},
};

TEST_F(TrimTest, RefusesFramesOutsideTheClipAndAClipWithoutFrames) {
  const PClip clip(new ScriptedClip(Video(16, 8, kPixelTypeYV12, 10)));
  for (const Refusal& r : kRefusals) EXPECT_SCRIPT_ERROR(Trim(clip, r.first, r.last), r.error);
  EXPECT_EQ(Trim(clip, 5, -5)->GetVideoInfo().num_frames, 5);
  EXPECT_EQ(Trim(clip, 9, 9)->GetVideoInfo().num_frames, 1);
  const PClip sound_only(new ScriptedClip(WithAudio(Video(0, 0, kPixelTypeNone, 0), 48000, 2, kSampleInt16, 4800)));
  EXPECT_SCRIPT_ERROR(Trim(sound_only, 0, 0), "Trim: the clip has no frames");
}

// Frames past either end give the first or last frame, as the sources do; the child is asked for its
// own samples only, and a cut past the end of a shorter sound has only what there is.
TEST_F(TrimTest, StaysInsideItsFramesAndTheChildsSound) {
  auto* child = new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYV12, 10), 1000, 1, kSampleInt16, 300));
  const PClip keep(child);
  const PClip trimmed = Trim(keep, 2, 5);  // frames 2-5: samples 80-239 of the child
  EXPECT_EQ(trimmed->GetVideoInfo().num_audio_samples, 160);
  EXPECT_EQ(Bytes(trimmed->GetFrame(-3, &env)), Bytes(child->GetFrame(2, &env)));
  EXPECT_EQ(Bytes(trimmed->GetFrame(99, &env)), Bytes(child->GetFrame(5, &env)));
  const std::vector<uint8_t> sound = Audio(trimmed, -10, 180);
  EXPECT_EQ(child->audio_requests, (std::vector<AudioRequest>{{80, 160}}));
  EXPECT_EQ(std::vector<uint8_t>(sound.begin() + 20, sound.begin() + 340), Audio(keep, 80, 160));
  EXPECT_EQ(Trim(keep, 6, 9)->GetVideoInfo().num_audio_samples, 60);  // samples 240-299: the sound ends there
  EXPECT_EQ(Trim(keep, 8, 9)->GetVideoInfo().num_audio_samples, 0);
}

}  // namespace
