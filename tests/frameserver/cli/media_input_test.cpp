// The tool given a media file in place of a script, and scripts as Windows editors save them.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

using test_support::ParseY4m;
using test_support::Quoted;
using test_support::ReadBytes;
using test_support::ToolResult;

class MediaInput : public test_support::ToolTest {};

TEST_F(MediaInput, AMediaFileIsOpenedAsItsMediaSource) {
  Mp4();
  const ToolResult direct = Tool("info clip.mp4 --json");
  ASSERT_EQ(direct.status, 0) << direct.err;
  const ToolResult scripted = Tool("info --json -e " + Quoted("MediaSource(\"clip.mp4\")"));
  EXPECT_EQ(direct.out, scripted.out);

  const ToolResult render = Tool("render clip.mp4 -o out.mkv --quiet");
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(Probe(dir / "out.mkv", "v:0", "stream=nb_read_frames"), "50");
  EXPECT_EQ(Probe(dir / "out.mkv", "a:0", "stream=sample_rate"), "48000");

  // A Y4M starts with a line of text, but its frames are not.
  Y4m();
  const ToolResult copy = Tool("render picture.y4m -o copy.y4m --quiet");
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(ParseY4m(ReadBytes(dir / "copy.y4m")).frames, ParseY4m(ReadBytes(dir / "picture.y4m")).frames);
}

TEST_F(MediaInput, AScriptWithAByteOrderMarkAndWindowsLineEndsRuns) {
  std::ofstream(dir / "windows.fsc", std::ios::binary)
      << "\xEF\xBB\xBF# made on Windows\r\nTestSource(width=64, height=48, frames=3)\r\n";
  const ToolResult info = Tool("info windows.fsc");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("num_frames:               3 "), std::string::npos) << info.out;
}

TEST_F(MediaInput, InfoTellsTheTimelineAndThePicture) {
  Mp4();
  const ToolResult info = Tool("info clip.mp4");
  ASSERT_EQ(info.status, 0) << info.err;
  for (const char* line : {"frame_timing:             constant\n", "rotation:                 0\n",
                           "field_order:              progressive\n", "colour_matrix:            bt601\n",
                           "colour_range:             limited (16-235)\n",
                           // The MP4's edit lists hide AAC's priming: both streams start at 0.
                           "audio_offset:             0.000 s (audio and picture start together)\n"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
}

}  // namespace
