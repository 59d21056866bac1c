// Sound rendered from a cold start, a new run of the tool for each window, against ffmpeg's straight
// decode of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

using test_support::ReadBytes;
using test_support::ToolResult;
using test_support::WavData;

#define CHIRPS(rate) "-f lavfi -i \"aevalsrc='0.4*sin(2*PI*(220+330*t)*t)|0.3*sin(2*PI*(523+97*t)*t)':s=" #rate ":d=6\""

struct ColdCase {
  const char* file;
  const char* make;          // ffmpeg's arguments
  const char* decoder_options;
  double bound;              // largest difference of a float sample; 0: byte for byte
};

// 16-bit's step: what Opus's decoder keeps of its start, after the pre-roll.
const ColdCase kCases[] = {
    {"opus.mkv", CHIRPS(48000) " -c:a libopus", "", 1.0 / 32768},
    {"ac3.ac3", CHIRPS(48000) " -ac 6 -c:a ac3", "-cons_noisegen 1", 0},
    {"mp3.mp3", CHIRPS(44100) " -c:a libmp3lame", "", 0},
    {"aac.ts", CHIRPS(44100) " -c:a aac -aac_pns 0 -f mpegts", "", 0},
};

double LargestDifference(const std::string& a, const std::string& b) {
  double largest = 0;
  for (size_t i = 0; i + 4 <= std::min(a.size(), b.size()); i += 4) {
    float x, y;
    std::memcpy(&x, a.data() + i, 4);
    std::memcpy(&y, b.data() + i, 4);
    largest = std::max(largest, static_cast<double>(std::fabs(x - y)));
  }
  return largest;
}

class AudioWindows : public test_support::ToolTest {};

TEST_F(AudioWindows, AColdStartRendersTheSamplesOfTheStraightDecode) {
  for (const ColdCase& c : kCases) {
    SCOPED_TRACE(c.file);
    Made(c.file, c.make);
    const ToolResult decode = test_support::RunShell("cd " + test_support::Quoted(dir.string()) +
                                                     " && ffmpeg -nostdin -v error " + c.decoder_options + " -i " +
                                                     c.file + " -map 0:a:0 -c:a pcm_f32le -f wav -");
    ASSERT_EQ(decode.status, 0) << decode.err;
    const std::string reference = WavData(decode.out);
    const ToolResult info = Tool(std::string("info ") + c.file + " --json");
    const int rate = std::stoi(info.out.substr(info.out.find("\"audio_samples_per_second\": ") + 28));
    const int channels = std::stoi(info.out.substr(info.out.find("\"nchannels\": ") + 13));
    const size_t frame_bytes = static_cast<size_t>(rate / 25 * channels * 4);  // a frame of 25 fps
    // Frames of an audio-only clip are 25 fps.
    for (const int start : {97, 3, 51, 140, 0, 22}) {
      SCOPED_TRACE(start);
      const ToolResult r = Tool(std::string("render ") + c.file + " --start " + std::to_string(start) +
                                " --count 3 -o window.wav --quiet");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string window = WavData(ReadBytes(dir / "window.wav"));
      ASSERT_EQ(window.size(), 3 * frame_bytes);
      const std::string same = reference.substr(start * frame_bytes, window.size());
      if (c.bound == 0)
        EXPECT_TRUE(window == same) << "not byte for byte";
      else
        EXPECT_LE(LargestDifference(window, same), c.bound);
    }
  }
}

}  // namespace
