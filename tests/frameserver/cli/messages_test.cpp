// The tool's words where a person would otherwise be left guessing: inputs that are no file to read,
// options that do not fit the output, FLAC of float audio, encoders' own banners, and --version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::ExpectOneErrorLine;
using test_support::Quoted;
using test_support::RunShell;
using test_support::ToolResult;

class Messages : public test_support::ToolTest {};

// None of them is read: a FIFO would block until a writer came, which is never here.
TEST_F(Messages, InputsThatAreNoFileToReadAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
  std::ofstream(dir / "empty.mp4").close();
  fs::create_directories(dir / "folder.mp4");
  struct Case {
    const char* input;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"nosuch.mp4", "cannot open 'nosuch.mp4': no such file"},
      {"empty.mp4", "cannot open 'empty.mp4': empty file"},
      {"fifo.mp4", "cannot open 'fifo.mp4': it is a named pipe (FIFO), not a regular file"},
      {"folder.mp4", "cannot open 'folder.mp4': it is a directory, not a regular file"},
      {"/dev/zero", "cannot open '/dev/zero': it is a device, not a regular file"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"info", "render", "preview"}) {
      SCOPED_TRACE(std::string(command) + " " + c.input);
      const std::string output = std::string(command) == "render" ? " -o out.y4m" : "";
      const ToolResult r = RunShell("cd " + Quoted(dir.string()) + " && timeout 20 " + Quoted(FRAMESERVE_TOOL) + " " +
                                    command + " " + c.input + output);
      ExpectOneErrorLine(r, c.line);
      EXPECT_EQ(r.err, std::string("frameserve: ") + c.line + "\n");
      EXPECT_FALSE(fs::exists(dir / "out.y4m"));
    }
  }
}

TEST_F(Messages, EncodersAreChosenForMatroskaOnly) {
  struct Case {
    const char* args;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"-o out.y4m --vcodec libx264",
       "render: --vcodec does not apply to 'out.y4m': Y4M video is written uncompressed; encoders are chosen for "
       ".mkv only"},
      {"-o - --acodec flac", "render: --acodec does not apply to '-': Y4M video is written uncompressed"},
      {"-o OUT.WAV --acodec=flac",
       "render: --acodec does not apply to 'OUT.WAV': WAV audio is written uncompressed, in the clip's own sample "
       "type"},
      {"-o out.png --vcodec png", "render: --vcodec does not apply to 'out.png': a PNG is one picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ExpectOneErrorLine(Tool(std::string("render -e 'TestSource()' ") + c.args), c.line);
    EXPECT_TRUE(fs::is_empty(dir));
  }
  EXPECT_EQ(Tool("render -e 'TestSource(frames=2)' -o out.mkv --vcodec libx264 --acodec aac --quiet").status, 0);
}

// FLAC holds at most 24 bits: float audio goes as 24-bit rather than as the encoder's first choice, 16.
TEST_F(Messages, FlacOfFloatAudioIs24Bit) {
  for (const char* type : {"float", "24bit", "16bit"}) {
    SCOPED_TRACE(type);
    const ToolResult r = Tool(std::string("render -e 'TestSource(frames=2, sample_type=\"") + type +
                              "\")' -o out.mkv --acodec flac --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Probe(dir / "out.mkv", "a:0", "stream=bits_per_raw_sample"), std::string(type) == "16bit" ? "16" : "24");
  }
}

// x265 prints a banner and a summary of its own, past FFmpeg's logging; --quiet silences them.
TEST_F(Messages, QuietSilencesEncodersBanners) {
  const ToolResult r = Tool("render -e 'TestSource(width=64, height=48, frames=3)' -o out.mkv --vcodec libx265 --quiet");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(Messages, VersionNamesTheToolItsLibrariesAndThePlugin) {
  const ToolResult r = Tool("--version");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("frameserve 1.")) << r.out;
  EXPECT_NE(r.out.find("FFmpeg libraries: libavformat "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("libavcodec "), std::string::npos) << r.out;
  const std::string plugin = fs::canonical(SOUNDTRACE_PLUGIN_PATH).string();
  EXPECT_NE(r.out.find("plug-in: " + plugin + "\n"), std::string::npos) << r.out;
  ExpectOneErrorLine(Tool("--version info"), "--version takes nothing after it");
}

}  // namespace
