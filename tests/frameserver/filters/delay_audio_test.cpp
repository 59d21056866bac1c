/*
 * Checks DelayAudio, which shifts the sound later for a positive delay and earlier for a negative
 * one while the length and picture stay as they were. The output is compared byte for byte with
 * ffmpeg's adelay and atrim on tone files in five sample types. Scripted clips that record their
 * audio requests check how seconds become samples, that the child is read only inside its own
 * samples, and which delays are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/frameserver/filters/filters_fixture.h"
#include "tests/support/scripted_clip.h"

namespace {

using test_support::AudioRequest;
using test_support::MediaPath;
using test_support::ScriptedClip;
using test_support::Video;
using test_support::WithAudio;

class DelayAudioTest : public test_support::FiltersTest {
 protected:
  // Calls the registered filter by name, with the clip and the delay in seconds as unnamed
  // arguments.
  PClip Delay(const PClip& clip, double seconds) { return CallClip("DelayAudio", {{"", clip}, {"", seconds}}); }
};

struct SampleType {
  const char* name;
  const char* codec;  // ffmpeg's, for the file and for its raw output
  // The raw format ffmpeg writes its output in, so its bytes line up with the filter's samples.
  const char* raw;
};
constexpr SampleType kSampleTypes[] = {
    {"8bit", "pcm_u8", "u8"},         {"16bit", "pcm_s16le", "s16le"}, {"24bit", "pcm_s24le", "s24le"},
    {"32bit", "pcm_s32le", "s32le"}, {"float", "pcm_f32le", "f32le"},
};

struct Shift {
  double seconds;
  const char* ffmpeg;  // the same correction as ffmpeg's filters make it
};
// At 44100 Hz: 37 ms is 1631.7 samples, which adelay truncates to 1631; 37.1 ms earlier is 1636.11
// samples, 1636.
constexpr Shift kShifts[] = {
    {0.037, "adelay=delays=37:all=1"},
    {-0.0371, "atrim=start_sample=1636,apad=whole_len=22050"},
    {-0.08, "atrim=start_sample=3528,apad=whole_len=22050"},
};

TEST_F(DelayAudioTest, EqualsFfmpegsAdelayAndAtrimInEverySampleType) {
  for (const SampleType& type : kSampleTypes) {
    const std::string path = MediaPath(std::string("tone_") + type.name + ".wav",
                                       "-f lavfi -i sine=frequency=300:sample_rate=44100:duration=0.5 -ac 2 -c:a " +
                                           std::string(type.codec));
    const PClip clip = Open(path);
    const VideoInfo& vi = clip->GetVideoInfo();
    // 0.5 s at 44100 Hz is 22050 samples, the length every comparison covers.
    ASSERT_EQ(vi.num_audio_samples, 22050);
    for (const Shift& shift : kShifts) {
      SCOPED_TRACE(std::string(type.name) + " " + shift.ffmpeg);
      const PClip delayed = Delay(clip, shift.seconds);
      // Shifting never changes the number of samples.
      EXPECT_EQ(delayed->GetVideoInfo().num_audio_samples, vi.num_audio_samples);
      const std::vector<uint8_t> ours = Audio(delayed, 0, vi.num_audio_samples);
      // ffmpeg applies the same shift and writes raw samples of the same type to standard output.
      std::vector<uint8_t> theirs = Ffmpeg(path, std::string("-af ") + shift.ffmpeg + " -c:a " + type.codec + " -f " + type.raw);
      ASSERT_GE(theirs.size(), ours.size());
      theirs.resize(ours.size());  // adelay lengthens the sound; the clip keeps its length
      EXPECT_TRUE(ours == theirs);
    }
  }
}

struct Rounding {
  double seconds;
  int rate;
  int64_t samples;
};
// seconds x rate truncated toward zero, seconds read as written: a script's 0.021 is a float a little
// below 0.021, whose product with 48000 is a little below 1008.
constexpr Rounding kRoundings[] = {
    {0.037, 44100, 1631}, {-0.037, 44100, -1631}, {0.021, 48000, 1008}, {-0.021, 48000, -1008},
    {0.5, 8000, 4000},    {1e-6, 48000, 0},       {2, 8000, 16000},      {-2, 8000, -16000},
};

TEST_F(DelayAudioTest, SecondsBecomeSamplesAsWrittenTruncatedTowardZero) {
  for (const Rounding& r : kRoundings) {
    SCOPED_TRACE(std::to_string(r.seconds) + " s at " + std::to_string(r.rate) + " Hz");
    // A one-channel 32-bit clip at the case's rate: four bytes a sample, with silence as four zero
    // bytes.
    const PClip ramp(new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYV12, 100), r.rate, 1, kSampleInt32)));
    const PClip delayed = Delay(ramp, r.seconds);
    // A delay of d samples puts the child's sample 0 at d; a negative one makes output sample 0
    // the child's sample -d.
    if (r.samples >= 0) {
      EXPECT_EQ(Audio(delayed, r.samples, 4), Audio(ramp, 0, 4));
      if (r.samples > 0) {
        // The sample just before the shifted start is silent.
        EXPECT_EQ(Audio(delayed, r.samples - 1, 1), std::vector<uint8_t>(4, 0));
      }
    } else {
      EXPECT_EQ(Audio(delayed, 0, 4), Audio(ramp, -r.samples, 4));
    }
  }
}

// Past its ends a source may give anything: the child is asked for its own samples only, and the
// clip's ends read as silence of the sample type.
TEST_F(DelayAudioTest, AsksTheChildOnlyInsideItAndFillsTheRestWithSilence) {
  // One second of one-byte samples at 1000 Hz; unsigned 8-bit silence is 0x80, as the silence
  // lambda builds it.
  auto* child = new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYV12, 25), 1000, 1, kSampleInt8, 1000));
  const PClip keep(child);
  const auto silence = [](size_t n) { return std::vector<uint8_t>(n, 0x80); };
  const auto part = [](const std::vector<uint8_t>& v, size_t from, size_t n) {
    return std::vector<uint8_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
  };
  // 0.1 s is 100 samples, and reading -50 to 1049 gives 150 silent samples (50 before the clip,
  // 100 of delay), then child samples 0-899 from offset 150, then 50 past the end. The child is
  // asked for 0-899 only.
  const std::vector<uint8_t> later = Audio(Delay(keep, 0.1), -50, 1100);  // samples -50 to 1049
  EXPECT_EQ(child->audio_requests, (std::vector<AudioRequest>{{0, 900}}));
  EXPECT_EQ(part(later, 0, 150), silence(150));
  EXPECT_EQ(part(later, 150, 900), Audio(keep, 0, 900));
  EXPECT_EQ(part(later, 1050, 50), silence(50));

  child->audio_requests.clear();
  // Moved 100 samples earlier, output sample s is child sample s+100: 50 silent before zero, child
  // 100-999 at output 0-899, then 150 silent for 900-1049.
  const std::vector<uint8_t> earlier = Audio(Delay(keep, -0.1), -50, 1100);
  EXPECT_EQ(child->audio_requests, (std::vector<AudioRequest>{{100, 900}}));
  EXPECT_EQ(part(earlier, 0, 50), silence(50));
  EXPECT_EQ(part(earlier, 50, 900), Audio(keep, 100, 900));
  EXPECT_EQ(part(earlier, 950, 150), silence(150));
}

TEST_F(DelayAudioTest, KeepsThePictureAndEveryOtherProperty) {
  // A YUY2 picture at 30000/1001 fps with six float channels; the tuple compares every geometry
  // and audio field at once.
  auto* child = new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYUY2, 30, 30000, 1001), 44100, 6, kSampleFloat));
  const PClip keep(child);
  const PClip delayed = Delay(keep, 0.25);
  const auto fields = [](const VideoInfo& vi) {
    return std::tuple(vi.width, vi.height, vi.fps_numerator, vi.fps_denominator, vi.num_frames, vi.pixel_type,
                      vi.audio_samples_per_second, vi.sample_type, vi.num_audio_samples, vi.nchannels);
  };
  EXPECT_EQ(fields(delayed->GetVideoInfo()), fields(child->GetVideoInfo()));
  // Frame 7 has the child's bytes, so the picture passes through unchanged.
  EXPECT_EQ(Bytes(delayed->GetFrame(7, &env)), Bytes(child->GetFrame(7, &env)));
}

TEST_F(DelayAudioTest, RefusesAClipWithoutSoundAndADelayPastItsLength) {
  const PClip silent(new ScriptedClip(Video(16, 8, kPixelTypeYV12)));
  EXPECT_SCRIPT_ERROR(Delay(silent, 0.1), "DelayAudio: the clip has no audio");
  const PClip second(new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYV12, 25), 1000, 1, kSampleInt16, 1000)));
  // This clip holds 1000 samples at 1000 Hz, 1.000 s; a longer shift in either direction is
  // refused, with the delay shown to three places.
  EXPECT_SCRIPT_ERROR(Delay(second, 1.5), "DelayAudio: a delay of 1.500 s is longer than the clip's audio (1.000 s)");
  EXPECT_SCRIPT_ERROR(Delay(second, -1.001), "DelayAudio: a delay of -1.001 s is longer than the clip's audio (1.000 s)");
  // 1e39 is past the range of a single-precision float, so it is refused as not finite.
  EXPECT_SCRIPT_ERROR(Delay(second, 1e39), "DelayAudio: the delay must be a finite number of seconds");
  // Exactly -1 s is allowed: 1000 16-bit samples, all silent, which is 2000 zero bytes.
  EXPECT_EQ(Audio(Delay(second, -1), 0, 1000), std::vector<uint8_t>(2000, 0));  // all of it gone, but allowed
}

}  // namespace
