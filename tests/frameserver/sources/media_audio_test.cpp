// MediaSource's audio against ffmpeg's own decode of the same files: straight through byte for byte, and
// windows asked in any order equal to the same samples of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using test_support::CommandOutput;
using test_support::MediaPath;

struct AudioCase {
  const char* file;       // made by its recipe in media_files.cpp
  const char* reference;  // the PCM encoder ffmpeg writes its decode with: the clip's own sample type
  int sample_type;
  // Windows may differ from the straight decode by this much (float or 16-bit samples); 0: byte for byte.
  double bound = 0;
  // Given to ffmpeg's decoder as to ours.
  const char* decoder_options = "";
};

// Named in failures by its file.
void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.file; }

// One step of 16-bit audio.
constexpr double kSixteenBitStep = 1.0 / 32768;

const AudioCase kCases[] = {
    {"audio_aac.mp4", "pcm_f32le", kSampleFloat},
    {"audio_aac.ts", "pcm_f32le", kSampleFloat},
    // Opus's decoder never forgets a start entirely: what is left of it halves every 20 ms.
    {"audio_opus.mkv", "pcm_f32le", kSampleFloat, kSixteenBitStep},
    {"audio_opus.webm", "pcm_f32le", kSampleFloat, kSixteenBitStep},
    {"audio_opus.ogg", "pcm_f32le", kSampleFloat, kSixteenBitStep},
    {"audio_vorbis.ogg", "pcm_f32le", kSampleFloat},
    {"audio_vorbis.mkv", "pcm_f32le", kSampleFloat},
    {"audio_mp3.mp3", "pcm_f32le", kSampleFloat},
    {"audio_mp3.mp4", "pcm_f32le", kSampleFloat},
    // The fixed-point decoder's rounding carries its error on from sample to sample.
    {"audio_mp2.ts", "pcm_s16le", kSampleInt16, kSixteenBitStep},
    {"audio_ac3.mkv", "pcm_f32le", kSampleFloat, 0, "-cons_noisegen 1"},
    {"audio_flac.flac", "pcm_s16le", kSampleInt16},
    {"audio_flac24.mkv", "pcm_s24le", kSampleInt24},
    {"audio_u8.wav", "pcm_u8", kSampleInt8},
    {"audio_s16.wav", "pcm_s16le", kSampleInt16},
    {"audio_s24.wav", "pcm_s24le", kSampleInt24},
    {"audio_s32.wav", "pcm_s32le", kSampleInt32},
    {"audio_f32.wav", "pcm_f32le", kSampleFloat},
    {"audio_f64.wav", "pcm_f32le", kSampleFloat},
};

// ffmpeg's straight decode of the file's first audio stream, as raw samples.
std::vector<uint8_t> FfmpegDecode(const AudioCase& c) {
  const std::string path = MediaPath(c.file), wav = path + ".reference.wav";
  CommandOutput("ffmpeg -nostdin -v error -y " + std::string(c.decoder_options) + " -i " + path +
                " -map 0:a:0 -c:a " + c.reference + " -f wav " + wav);
  return test_support::WavSamples(wav);
}

// The largest difference between two runs of float or 16-bit samples, full scale being 1.
double LargestDifference(const uint8_t* a, const uint8_t* b, size_t bytes, int sample_type) {
  double largest = 0;
  const size_t width = static_cast<size_t>(SampleWidth(sample_type));
  for (size_t i = 0; i + width <= bytes; i += width) {
    if (sample_type == kSampleFloat) {
      float x, y;
      std::memcpy(&x, a + i, 4);
      std::memcpy(&y, b + i, 4);
      largest = std::max(largest, static_cast<double>(std::fabs(x - y)));
    } else {
      int16_t x, y;
      std::memcpy(&x, a + i, 2);
      std::memcpy(&y, b + i, 2);
      largest = std::max(largest, std::abs(x - y) / 32768.0);
    }
  }
  return largest;
}

class MediaAudioCorpus : public test_support::SourcesTest, public ::testing::WithParamInterface<AudioCase> {
 protected:
  void SetUp() override {
    const AudioCase& c = GetParam();
    clip = CallClip("MediaSource", {{"", MediaPath(c.file).c_str()}});
    reference = FfmpegDecode(c);
    const VideoInfo& vi = clip->GetVideoInfo();
    sample_bytes = static_cast<size_t>(SampleWidth(vi.sample_type) * vi.nchannels);
  }

  // The window [start, start + count) against the same samples of ffmpeg's decode.
  void ExpectWindow(int64_t start, int64_t count) {
    SCOPED_TRACE("window of " + std::to_string(count) + " from " + std::to_string(start));
    const std::vector<uint8_t> got = Audio(clip, start, count);
    const uint8_t* want = reference.data() + static_cast<size_t>(start) * sample_bytes;
    if (GetParam().bound == 0) {
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want)) << "not byte for byte";
    } else {
      EXPECT_LE(LargestDifference(got.data(), want, got.size(), GetParam().sample_type), GetParam().bound);
    }
  }

  PClip clip;
  std::vector<uint8_t> reference;
  size_t sample_bytes = 0;
};

TEST_P(MediaAudioCorpus, StraightThroughIsFfmpegsDecodeByteForByte) {
  const VideoInfo& vi = clip->GetVideoInfo();
  EXPECT_EQ(vi.sample_type, GetParam().sample_type);
  ASSERT_EQ(static_cast<size_t>(vi.num_audio_samples) * sample_bytes, reference.size());
  EXPECT_TRUE(Audio(clip, 0, vi.num_audio_samples) == reference);
}

TEST_P(MediaAudioCorpus, WindowsInAnyOrderAreTheSameSamples) {
  const int64_t samples = clip->GetVideoInfo().num_audio_samples;
  ASSERT_EQ(static_cast<size_t>(samples) * sample_bytes, reference.size());
  std::mt19937 random(18);
  // Sizes around the codecs' frames and the buffers they are decoded in.
  const int64_t sizes[] = {1, 2, 3, 127, 576, 1023, 1024, 1025, 1152, 1536, 4095, 4608, 9001};
  for (int i = 0; i < 40; ++i) {
    const int64_t count = std::min(sizes[random() % std::size(sizes)], samples);
    ExpectWindow(std::uniform_int_distribution<int64_t>(0, samples - count)(random), count);
  }
  // Each window first thing after opening, as a cold start of the tool asks it.
  for (int i = 0; i < 6; ++i) {
    const int64_t start = std::uniform_int_distribution<int64_t>(0, samples - 4096)(random);
    clip = CallClip("MediaSource", {{"", MediaPath(GetParam().file).c_str()}});
    ExpectWindow(start, 4096);
  }
  // A filter reading backwards, a frame of 25 fps at a time.
  const int64_t frame = clip->GetVideoInfo().audio_samples_per_second / 25;
  for (int64_t start = samples - frame; start > samples / 2; start -= frame) ExpectWindow(start, frame);
  // Straight on in odd steps, across the pre-roll of every codec and the end.
  for (int64_t start = samples / 3; start < samples; start += 1777) ExpectWindow(start, std::min<int64_t>(1777, samples - start));
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaAudioCorpus, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.file;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

struct StartCase {
  const char* file;
  const char* decoder_options = "";
};

class MediaAudioStart : public test_support::SourcesTest, public ::testing::WithParamInterface<StartCase> {};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.file; }

// The sound starts where ffprobe shows the first decoded frame, measured from the picture's start, and
// from there on it is ffmpeg's decode.
TEST_P(MediaAudioStart, FirstSampleIsWhereFfmpegPlacesIt) {
  const std::string path = MediaPath(GetParam().file);
  const double video_start = std::stod(
      CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=start_time -of csv=p=0 " + path));
  // The first frame's: no packet of the start may make one (a first Vorbis packet, packets an edit list drops).
  const double audio_start = std::stod(CommandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries frame=pts_time -of csv=p=0 " + path + " | head -n 1"));
  const PClip clip = CallClip("MediaSource", {{"", path.c_str()}});
  const double offset = PropertiesOf(clip).audio_offset;
  EXPECT_NEAR(offset, audio_start - video_start, 1e-6);

  const VideoInfo& vi = clip->GetVideoInfo();
  const std::string wav = path + ".reference.wav";
  CommandOutput("ffmpeg -nostdin -v error -y " + std::string(GetParam().decoder_options) + " -i " + path +
                " -map 0:a:0 -c:a pcm_f32le -f wav " + wav);
  const std::vector<uint8_t> reference = test_support::WavSamples(wav);
  const int64_t shift = std::llround(offset * vi.audio_samples_per_second);
  const size_t bytes = static_cast<size_t>(4 * vi.nchannels), skipped = static_cast<size_t>(std::max<int64_t>(-shift, 0));
  const std::vector<uint8_t> got = Audio(clip, std::max<int64_t>(shift, 0), 4096);
  ASSERT_GE(reference.size(), (skipped + 4096) * bytes);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + static_cast<ptrdiff_t>(skipped * bytes)));
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaAudioStart,
                         ::testing::Values(StartCase{"start_opus.mkv"}, StartCase{"start_vorbis.mkv"},
                                           StartCase{"start_mp3.mkv"}, StartCase{"start_mp3.flv"},
                                           StartCase{"start_aac.mp4"},
                                           StartCase{"start_cut.mp4"},
                                           StartCase{"start_ac3.ts", "-cons_noisegen 1"}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
