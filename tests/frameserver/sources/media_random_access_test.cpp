// MediaSource against ffmpeg's own decode of the same files, frame by frame: straight through, from a
// cold start at a dozen places, and on a random walk of jumps and single steps back and forth in one
// clip. Every frame's bytes must be those ffmpeg decodes at that position.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using test_support::CommandOutput;
using test_support::MediaPath;
using test_support::Md5;

struct CorpusFile {
  const char* name;
  const char* pixel_format;  // ffmpeg's name of the planes the clip serves: the decoder's own for 4:2:0
};

const CorpusFile kCorpus[] = {
    {"corpus_h264.mkv", "yuv420p"},          {"corpus_h264.mp4", "yuv420p"},
    {"corpus_h264.ts", "yuv420p"},           {"corpus_h264.flv", "yuv420p"},
    {"corpus_h264_open_gop.mkv", "yuv420p"}, {"corpus_h264_mbaff.ts", "yuv420p"},
    {"corpus_hevc.mov", "yuv420p"},          {"corpus_hevc.mkv", "yuv420p"},
    {"corpus_hevc.ts", "yuv420p"},           {"corpus_mpeg2.ts", "yuv420p"},
    {"corpus_mpeg2_interlaced.mpg", "yuv420p"}, {"corpus_vp9.webm", "yuv420p"},
    {"corpus_av1.mkv", "yuv420p"},           {"corpus_av1.mp4", "yuv420p"},
    {"corpus_prores.mov", "yuv420p"},  // 10-bit 4:2:2, converted
    {"corpus_dv.dv", "yuv420p"},             {"corpus_mjpeg.avi", "yuvj420p"},
    {"corpus_y4m.y4m", "yuv420p"},
};

void PrintTo(const CorpusFile& file, std::ostream* out) { *out << file.name; }


// ffmpeg's straight decode of the first video stream, one MD5 per frame in the order it shows them.
std::vector<std::string> FfmpegFrames(const std::string& path, const char* pixel_format) {
  std::istringstream lines(CommandOutput("ffmpeg -v error -i " + path + " -map 0:v:0 -vsync passthrough -pix_fmt " +
                                         pixel_format + " -f framemd5 -"));
  std::vector<std::string> sums;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 2));
  return sums;
}

class MediaRandomAccess : public test_support::SourcesTest, public ::testing::WithParamInterface<CorpusFile> {
 protected:
  PClip Open(const std::string& path) { return CallClip("MediaSource", {{"", path.c_str()}, {"pixel_type", "YV12"}}); }
  std::string FrameSum(const PClip& clip, int n) { return Md5(Bytes(clip->GetFrame(n, &env))); }
};

TEST_P(MediaRandomAccess, EveryFrameIsFfmpegsInAnyOrder) {
  const std::string path = MediaPath(GetParam().name);
  const std::vector<std::string> reference = FfmpegFrames(path, GetParam().pixel_format);
  const PClip straight = Open(path);
  const int frames = straight->GetVideoInfo().num_frames;
  ASSERT_EQ(frames, static_cast<int>(reference.size()));
  int wrong = 0;
  for (int n = 0; n < frames; ++n) wrong += FrameSum(straight, n) != reference[static_cast<size_t>(n)];
  EXPECT_EQ(wrong, 0) << "straight through";

  std::mt19937 random(18);
  std::uniform_int_distribution<int> anywhere(0, frames - 1);
  for (int seek = 0; seek < 12; ++seek) {
    const int n = anywhere(random);
    EXPECT_EQ(FrameSum(Open(path), n), reference[static_cast<size_t>(n)]) << "a cold start at frame " << n;
  }

  // Jumps, and runs of single steps back (each a seek for a source without memory) and on.
  const PClip walk = Open(path);
  std::vector<int> order;
  for (int jump = 0; jump < 6; ++jump) {
    const int at = anywhere(random);
    for (int step = 0; step < 4; ++step) order.push_back(std::max(at - step, 0));
    for (int step = 1; step < 3; ++step) order.push_back(std::min(at + step, frames - 1));
  }
  wrong = 0;
  for (const int n : order) wrong += FrameSum(walk, n) != reference[static_cast<size_t>(n)];
  EXPECT_EQ(wrong, 0) << "on the random walk";
}

INSTANTIATE_TEST_SUITE_P(Corpus, MediaRandomAccess, ::testing::ValuesIn(kCorpus), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
