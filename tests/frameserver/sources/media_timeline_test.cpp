// MediaSource's timeline against what ffprobe and ffmpeg say about the same files: frame n and the audio
// from FrameStartSample(n) show the same moment, whatever the container did to the streams' starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using test_support::CommandOutput;
using test_support::MediaPath;

// One reading on a time line: a frame's mean luma, or one audio sample.
struct Sample {
  double time;  // seconds
  // Mean luma on a 0 to 255 scale for frames; amplitude scaled to about -1 to 1 for audio.
  double level;
};

// Times at which level rises above threshold after a second of staying below it: a flash's first frame,
// a beep's first sample.
std::vector<double> Onsets(const std::vector<Sample>& samples, double threshold) {
  std::vector<double> onsets;
  // Starting at -10 makes the first loud reading an onset even at time 0.
  double last_loud = -10;
  for (const Sample& s : samples) {
    // Absolute value, so the negative half of an audio wave counts as loud; luma is never
    // negative.
    if (std::abs(s.level) <= threshold) continue;
    // A loud reading starts a new onset only when more than 0.5 s have passed since the previous
    // loud reading. Thus a beep's samples, 1/48000 s apart, give a single onset, and a loud
    // reading 0.4 s after the last one adds none.
    if (s.time - last_loud > 0.5) onsets.push_back(s.time);
    last_loud = s.time;
  }
  return onsets;
}

// Times of one clip or file: flashes and beeps are onsets, and the ends are the times of the last
// frame and the last sample. audio_start is set only by FileMoments.
struct Moments {
  std::vector<double> flashes, beeps;  // seconds from the first frame
  double video_end = 0, audio_start = 0, audio_end = 0;
};

// kFlashLuma is compared with a frame's mean luma; kBeepLevel with the scaled amplitude.
constexpr double kFlashLuma = 60, kBeepLevel = 0.1;

// Reads only the first channel of interleaved PCM: one sample per stride of width*channels bytes,
// timed start + index/rate. A trailing partial stride is dropped. A type other than float or int16
// adds a failure at the first sample and returns nothing.
std::vector<Sample> Pcm(const std::vector<uint8_t>& bytes, int sample_type, int channels, double start, double rate) {
  const size_t width = static_cast<size_t>(SampleWidth(sample_type)), stride = width * static_cast<size_t>(channels);
  std::vector<Sample> samples;
  for (size_t at = 0; at + stride <= bytes.size(); at += stride) {
    double level = 0;
    if (sample_type == kSampleFloat) {
      float f;
      std::memcpy(&f, &bytes[at], 4);
      level = f;
    } else if (sample_type == kSampleInt16) {
      int16_t v;
      std::memcpy(&v, &bytes[at], 2);
      // Divides by 32768 to scale int16's -32768..32767 into -1..1.
      level = v / 32768.0;
    } else {
      ADD_FAILURE() << "sample type " << sample_type << " not read here";
      break;
    }
    samples.push_back({start + static_cast<double>(samples.size()) / rate, level});
  }
  return samples;
}

// What ffmpeg shows: each flash by its frame's presentation time, each beep by the audio stream's start
// time and the beep's position in ffmpeg's own decode; all from the first frame's time.
Moments FileMoments(const std::string& path) {
  Moments m;
  // lavfi's movie source runs signalstats on each frame, and ffprobe prints one "pts_time,YAVG"
  // line per frame.
  std::istringstream frames(CommandOutput("ffprobe -v error -f lavfi -i \"movie=" + path +
                                          ",signalstats\" -show_entries frame=pts_time:frame_tags=lavfi.signalstats.YAVG "
                                          "-of csv=p=0"));
  std::vector<Sample> lumas;
  double time, luma;
  char comma;
  while (frames >> time >> comma >> luma) lumas.push_back({time, luma});
  // With no frames there is nothing to measure against, so the test fails and the Moments stay
  // empty.
  if (lumas.empty()) {
    ADD_FAILURE() << "no frames in " << path;
    return m;
  }
  const double first = lumas.front().time;
  // Shifts every time so the first frame is 0, as frame 0 of the clip is.
  for (Sample& s : lumas) s.time -= first;
  m.flashes = Onsets(lumas, kFlashLuma);
  m.video_end = lumas.back().time;
  const double audio_start =
      std::stod(CommandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=start_time -of csv=p=0 " + path));
  // ffmpeg decodes the first audio track down to one channel of little-endian float32. Pcm times
  // it at 48000 Hz from the stream's start_time, again measured from the first frame.
  std::string raw = CommandOutput("ffmpeg -v error -i " + path + " -map 0:a:0 -ac 1 -f f32le -");
  const std::vector<Sample> audio =
      Pcm(std::vector<uint8_t>(raw.begin(), raw.end()), kSampleFloat, 1, audio_start - first, 48000);
  m.beeps = Onsets(audio, kBeepLevel);
  m.audio_start = audio_start - first;
  m.audio_end = audio.empty() ? 0 : audio.back().time;
  return m;
}

class MediaTimelineTest : public test_support::SourcesTest {
 protected:
  PClip Open(const std::string& name) { return CallClip("MediaSource", {{"", MediaPath(name).c_str()}}); }

  // What the clip shows: frame n at n * den / num, sample s at s / rate.
  Moments ClipMoments(const PClip& clip) {
    const VideoInfo& vi = clip->GetVideoInfo();
    // Mean luma is summed over the first plane's bytes, which is only luma in a planar format.
    EXPECT_TRUE(vi.IsPlanar()) << "luma is measured on the Y plane";
    // One frame's duration in seconds; for example, 25/1 gives 0.04 s.
    const double frame = static_cast<double>(vi.fps_denominator) / vi.fps_numerator;
    std::vector<Sample> lumas;
    for (int n = 0; n < vi.num_frames; ++n) {
      const PVideoFrame f = clip->GetFrame(n, &env);
      double sum = 0;
      for (int y = 0; y < f->GetHeight(); ++y)
        for (int x = 0; x < f->GetRowSize(); ++x) sum += f->GetReadPtr()[y * f->GetPitch() + x];
      lumas.push_back({n * frame, sum / (f->GetHeight() * f->GetRowSize())});
    }
    Moments m;
    m.flashes = Onsets(lumas, kFlashLuma);
    m.video_end = lumas.back().time;
    // Pcm understands only float and int16, so the clip's audio must come in one of those.
    const std::vector<Sample> audio = Pcm(Audio(clip, 0, vi.num_audio_samples), vi.sample_type, vi.nchannels, 0,
                                          vi.audio_samples_per_second);
    m.beeps = Onsets(audio, kBeepLevel);
    m.audio_end = audio.back().time;
    return m;
  }
};

// Every moment of one kind inside the span of the other kind has a partner within tolerance.
void ExpectPaired(const std::vector<double>& moments, const std::vector<double>& partners, double from, double to,
                  double tolerance, const char* what) {
  int paired = 0;
  for (const double t : moments) {
    // A moment outside the other kind's span, widened by the tolerance, is skipped, since its
    // partner could lie outside that stream.
    if (t < from - tolerance || t > to + tolerance) continue;
    // With no partners at all, nearest stays at 1e9, and the check fails.
    double nearest = 1e9;
    for (const double p : partners) nearest = std::min(nearest, std::abs(p - t));
    EXPECT_LT(nearest, tolerance) << what << " at " << t;
    ++paired;
  }
  // At least two moments must be checked, so the test cannot pass by skipping them all.
  EXPECT_GE(paired, 2) << what;
}

struct SyncCase {
  const char* file;
  unsigned fps_numerator, fps_denominator;
};

class MediaSync : public MediaTimelineTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(MediaSync, EachBeepMeetsItsFlashAsFfmpegShowsThem) {
  const SyncCase& c = GetParam();
  const PClip clip = Open(c.file);
  const VideoInfo& vi = clip->GetVideoInfo();
  EXPECT_EQ(vi.fps_numerator, c.fps_numerator);
  EXPECT_EQ(vi.fps_denominator, c.fps_denominator);
  // Half a frame in seconds: 0.02 s at 25/1.
  const double half_frame = 0.5 * c.fps_denominator / c.fps_numerator;
  const Moments ours = ClipMoments(clip), file = FileMoments(MediaPath(c.file));
  ExpectPaired(ours.beeps, ours.flashes, 0, ours.video_end, half_frame, "beep without its flash");
  // Flashes are checked only within the audio's span, from ffprobe's audio start to the clip's
  // last sample, since a late or short audio stream has no beep for the others.
  ExpectPaired(ours.flashes, ours.beeps, file.audio_start, ours.audio_end, half_frame, "flash without its beep");
  // The same moments ffprobe's timestamps give.
  ASSERT_EQ(ours.flashes.size(), file.flashes.size());
  for (size_t i = 0; i < ours.flashes.size(); ++i) EXPECT_NEAR(ours.flashes[i], file.flashes[i], half_frame) << i;
  ASSERT_EQ(ours.beeps.size(), file.beeps.size());
  for (size_t i = 0; i < ours.beeps.size(); ++i) EXPECT_NEAR(ours.beeps[i], file.beeps[i], half_frame) << i;
}

INSTANTIATE_TEST_SUITE_P(Containers, MediaSync,
                         ::testing::Values(SyncCase{"sync.ts", 25, 1},                // B-frame delay, AAC priming
                                           SyncCase{"sync_interlaced.ts", 25, 1},     // MPEG-2 reordering, AC-3
                                           SyncCase{"sync_edit.mp4", 25, 1},          // edit lists
                                           SyncCase{"sync_late.mkv", 25, 1},          // audio starts 1 s late
                                           SyncCase{"sync_vfr.mp4", 30, 1}),          // 15 fps, then 30 fps
                         [](const auto& info) {
                           // Test names must be letters, digits or underscores, so "sync.ts"
                           // becomes "sync_ts".
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(MediaTimelineTest, VariableRateIsServedAtTheNominalOrChosenRate) {
  const PClip vfr = Open("sync_vfr.mp4");
  // The clip is served at its nominal 30 fps for 3 s, giving 90 frames, while the stream holds 67
  // decoded frames.
  EXPECT_EQ(vfr->GetVideoInfo().num_frames, 90);  // 3 s at 30 fps, from 67 decoded frames
  EXPECT_TRUE(PropertiesOf(vfr).variable_rate);
  // At 10 fps, frame n shows the moment n / 10: flashes on frames 0, 10 and 20.
  const PClip slow = CallClip("MediaSource", {{"", MediaPath("sync_vfr.mp4").c_str()}, {"fps_numerator", 10}});
  const VideoInfo& vi = slow->GetVideoInfo();
  EXPECT_EQ(vi.fps_numerator, 10u);
  EXPECT_EQ(vi.fps_denominator, 1u);
  // 3 s at 10 fps is 30 frames.
  EXPECT_EQ(vi.num_frames, 30);
  const Moments m = ClipMoments(slow);
  // The flashes land on frames 0, 10 and 20, each at n * 0.1 s.
  EXPECT_EQ(m.flashes, (std::vector<double>{0.0, 1.0, 2.0}));
}

TEST_F(MediaTimelineTest, ConstantRateIsTheStreamsNominalRateAndPassesThrough) {
  for (const char* file : {"rate15.mp4", "rate_ntsc.mkv", "sync_edit.mp4"}) {
    SCOPED_TRACE(file);
    const std::string path = MediaPath(file);
    // -count_frames makes ffprobe decode the stream to count its frames; the line reads
    // "num/den,frames".
    std::istringstream probe(
        CommandOutput("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                      "stream=r_frame_rate,nb_read_frames -of csv=p=0 " + path));
    unsigned num = 0, den = 0;
    int frames = 0;
    char slash, comma;
    probe >> num >> slash >> den >> comma >> frames;
    const PClip clip = Open(file);
    const VideoInfo& vi = clip->GetVideoInfo();
    EXPECT_EQ(vi.fps_numerator, num);
    EXPECT_EQ(vi.fps_denominator, den);
    EXPECT_EQ(vi.num_frames, frames);
    // For these files the rate and frame count are the stream's own, and the clip is not marked
    // variable rate.
    EXPECT_FALSE(PropertiesOf(clip).variable_rate);
  }
}

TEST_F(MediaTimelineTest, RateArgumentsAreChecked) {
  const std::string path = MediaPath("rate15.mp4");
  EXPECT_SCRIPT_ERROR(CallClip("MediaSource", {{"", path.c_str()}, {"fps_denominator", 2}}),
                      "MediaSource: fps_denominator needs an fps_numerator");
  // A zero numerator is refused, and the message shows the rate with its default denominator of 1.
  EXPECT_SCRIPT_ERROR(CallClip("MediaSource", {{"", path.c_str()}, {"fps_numerator", 0}}),
                      "MediaSource: the frame rate 0/1 is not positive");
}

TEST_F(MediaTimelineTest, TracksAreChosenByTheirIndexAmongTheirKind) {
  const std::string path = MediaPath("two_tracks.mkv");
  // 0:a:1 counts audio streams only, so it picks the second audio track, decoded as 16-bit.
  std::string second = CommandOutput("ffmpeg -v error -i " + path + " -map 0:a:1 -f s16le -");
  const PClip clip = CallClip("MediaSource", {{"", path.c_str()}, {"audio_track", 1}});
  const VideoInfo& vi = clip->GetVideoInfo();
  // Two bytes per sample across all channels, so the second track is mono 16-bit.
  ASSERT_EQ(vi.num_audio_samples * 2, static_cast<int64_t>(second.size()));
  EXPECT_EQ(Audio(clip, 0, vi.num_audio_samples), std::vector<uint8_t>(second.begin(), second.end()));
  // Without audio_track the clip takes track 0, whose samples differ.
  EXPECT_NE(Audio(Open("two_tracks.mkv"), 0, vi.num_audio_samples), std::vector<uint8_t>(second.begin(), second.end()));
  // Each refusal names the number asked for, how many tracks of that kind the file has, and their
  // index range, or says there are none.
  EXPECT_SCRIPT_ERROR(CallClip("MediaSource", {{"", path.c_str()}, {"audio_track", 2}}),
                      ("MediaSource: there is no audio_track 2: '" + path + "' has 2 audio tracks (0 to 1)").c_str());
  EXPECT_SCRIPT_ERROR(CallClip("MediaSource", {{"", path.c_str()}, {"video_track", 1}}),
                      ("MediaSource: there is no video_track 1: '" + path + "' has 1 video track (0 to 0)").c_str());
  const std::string tone = MediaPath("tone.wav");
  EXPECT_SCRIPT_ERROR(CallClip("MediaSource", {{"", tone.c_str()}, {"video_track", 0}}),
                      ("MediaSource: there is no video_track 0: '" + tone + "' has no video track").c_str());
}

}  // namespace
