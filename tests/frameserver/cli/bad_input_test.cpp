// What the built tool does with input it cannot use: a non-zero status, one `frameserve:` line, and no
// output file; and where it finds its plug-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

using test_support::ExpectOneErrorLine;
using test_support::Quoted;
using test_support::ReadBytes;
using test_support::ToolResult;

// Counts the fixture directory before and after each run, so a test can prove the tool left no
// file behind.
class BadInput : public test_support::ToolTest {
 protected:
  // directory_iterator does not descend into subdirectories, so this counts only the direct
  // entries of dir, files and folders alike.
  size_t FilesInDir() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
  }
};

TEST_F(BadInput, OneLineAndNoOutput) {
  Mp4();
  // truncated.mp4 keeps only the first third of a good file's bytes, and a_file is a regular file,
  // so the output path a_file/out.mkv has no directory to be written into.
  const std::string mp4 = ReadBytes(dir / "clip.mp4");
  { std::ofstream(dir / "truncated.mp4", std::ios::binary) << mp4.substr(0, mp4.size() / 3); }
  { std::ofstream(dir / "a_file") << "not a directory"; }
  struct Case {
    const char* script;
    const char* out;
    std::string words;  // the error line holds them
  };
  // Inside TestSource's own parenthesis, 300 more nest around the 1; TestSource( fills columns 1
  // to 11, so the expected column 267 is the 256th of the added parentheses, 11 + 256.
  const std::string deep = "TestSource(" + std::string(300, '(') + "1" + std::string(300, ')') + ")";
  std::string chain = "TestSource()", tall = "TestSource()";
  // Each .SoundTrace is 11 characters after the 12 of TestSource(), so 255 of them end at column
  // 12 + 255 × 11 = 2817, and the expected column 2819 is the S of the 256th.
  for (int i = 0; i < 300; ++i) chain += ".SoundTrace";
  for (int i = 0; i < 23; ++i) tall += "\nSoundTrace(height=2147483647)";
  // Columns point at the token that failed: in SoundTrace(frames=2,) the ')' after the comma is
  // column 21, and in TestSource(audio=false).SoundTrace the name starts at 25, after 23
  // characters and the dot. The window case relies on SoundTrace's default of 2 frames on each
  // side, a window of 2 × 2 + 1 = 5 frames.
  const std::vector<Case> cases = {
      {"TestSource(\nSoundTrace(frames=2,)", "out.mkv", "line 2, column 21: expected an expression, found ')'"},
      {"TestSource()\nBlur(2)", "out.mkv", "line 2, column 1: there is no function named 'Blur'"},
      {"TestSource(width=\"wide\")", "out.mkv", "line 1, column 1: TestSource: argument 'width' must be an int, got a string"},
      {"MediaSource(\"missing.mp4\")", "out.mkv", "missing.mp4"},
      {"TestSource(pixel_type=\"RGB32\")\nSoundTrace()", "out.y4m", "line 2, column 1: SoundTrace : YUY2, YV12 only"},
      {"TestSource(audio=false).SoundTrace", "out.png", "line 1, column 25: SoundTrace : clip has no audio"},
      {"x = 42\nx", "out.wav", "the script's value is an int, not a clip"},
      {"TestSource()", "a_file/out.mkv", "a_file/out.mkv"},
      {"TestSource()", "out.avi", "avi"},
      {"MediaSource(\"truncated.mp4\")", "out.mkv", "truncated.mp4"},
      // Limits: sizes no frame or window can have, rates that make no clip, scripts past the nesting limit.
      {"TestSource(width=100000, height=100000)", "out.y4m", "TestSource: frame of 100000x100000 is too large"},
      {"TestSource(fps_numerator=0)", "out.y4m", "TestSource: fps_numerator and fps_denominator must be positive, got 0/1"},
      {"TestSource(audio_rate=0, sample_type=\"float\")", "out.wav", "TestSource: audio_rate must be positive, got 0"},
      {"TestSource(frames=2147483647, fps_numerator=1, fps_denominator=2147483647)", "out.wav",
       "TestSource: the audio of 2147483647 frames is too long"},
      {"TestSource(frames=2147483647, fps_numerator=1, audio_rate=2147483647).SoundTrace", "out.y4m",
       "SoundTrace : audio window of 5 frames is too large"},
      {deep.c_str(), "out.y4m", "line 1, column 267: expressions nest more than 256 levels deep"},
      {chain.c_str(), "out.y4m", "line 1, column 2819: expressions nest more than 256 levels deep"},
      {tall.c_str(), "out.y4m", "line 24, column 1: SoundTrace : a strip below 2013265920 rows would make the picture too tall"},
  };
  // The count is taken afresh for each case because the directory already holds clip.mp4,
  // truncated.mp4 and a_file; an output or a partial file left behind would raise it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const size_t files = FilesInDir();
    // The words only have to appear within the single error line, so a case can match just a path
    // or a format name.
    ExpectOneErrorLine(Tool("render -e " + Quoted(c.script) + " -o " + c.out), c.words);
    EXPECT_EQ(FilesInDir(), files) << "a file was left behind";
  }
}

// The render's own range errors come back in the words of the flags that chose the range.
TEST_F(BadInput, RangeErrorsNameTheFlags) {
  const struct {
    const char* args;
    const char* line;
  } cases[] = {
      {"-e 'TestSource(frames=10)' -o out.y4m --start 10", "--start 10 is past the clip's last frame 9"},
      {"-e 'TestSource()' -o out.png --start=3 --count 2",
       ".png holds one frame: choose it with --start, without --count"},
      {"-e 'TestSource(frames=2000000, channels=8, sample_type=\"float\")' -o out.wav",
       "the audio is too long for a .wav file (4 GiB at most): render it to .mkv or choose frames with "
       "--start/--count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolResult r = Tool(std::string("render ") + c.args);
    // Exactly 1 here, where a missing command exits with 2 below.
    EXPECT_EQ(r.status, 1);
    // All of stderr is compared: the prefix, the line and one newline, with nothing else printed.
    EXPECT_EQ(r.err, std::string("frameserve: ") + c.line + "\n");
    // Nothing was made in this test before these renders, so the directory must stay empty.
    EXPECT_EQ(FilesInDir(), 0u);
  }
}

TEST_F(BadInput, ClipWithoutAudioIntoCacheAudio) {
  const ToolResult r = Tool("render -e 'TestSource(audio=false)\nCacheAudio()' -o out.wav");
  ExpectOneErrorLine(r, "line 2, column 1: CacheAudio : clip has no audio");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

// Each format's output already exists; neither a script that fails before the render nor a writer
// that refuses the clip may change or remove it.
TEST_F(BadInput, ExistingOutputIsUntouched) {
  // Failing before the render, and failing in the writer itself.
  struct Case {
    const char* name;
    const char* writer_failure;  // a script and options the writer of this format refuses
  };
  // The writer failures differ by format: an unknown encoder for .mkv, RGB32 for .y4m and a clip
  // with no audio for .wav.
  for (const Case& c : {Case{"keep.mkv", "'TestSource()' --vcodec no_such_encoder"},
                        Case{"keep.y4m", "'TestSource(pixel_type=\"RGB32\")'"},
                        Case{"keep.wav", "'TestSource(audio=false)'"}}) {
    SCOPED_TRACE(c.name);
    { std::ofstream(dir / c.name) << "precious"; }
    ExpectOneErrorLine(Tool("render -e 'TestSource()\nNoSuchFilter' -o " + std::string(c.name)), "'NoSuchFilter'");
    // No words are given to match here, so only the single error line is checked across the three
    // writers.
    ExpectOneErrorLine(Tool("render -e " + std::string(c.writer_failure) + " -o " + c.name), "");
    EXPECT_EQ(ReadBytes(dir / c.name), "precious");
  }
  // Three entries are left, the three keep files, so neither failure left a temporary file beside
  // them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3);
}

// A missing command exits with 2, while help goes to stdout with status 0 and an empty stderr,
// both for the tool and for each command.
TEST_F(BadInput, UsageErrorsAndHelp) {
  const ToolResult none = Tool("");
  EXPECT_EQ(none.status, 2);
  ExpectOneErrorLine(none, "no command given; see 'frameserve --help'");
  ExpectOneErrorLine(Tool("render -e 'TestSource()'"), "render: -o OUT is required; see 'frameserve render --help'");
  for (const char* args : {"--help", "info --help", "render --help"}) {
    const ToolResult help = Tool(args);
    EXPECT_EQ(help.status, 0) << args;
    EXPECT_TRUE(help.out.starts_with("usage: frameserve")) << args;
    EXPECT_EQ(help.err, "");
  }
}

// The tool loads plug-ins from <its directory>/../plugins, then FRAMESERVE_PLUGIN_PATH, and LoadPlugin.
TEST_F(BadInput, PluginSearch) {
  // The copy has no ../plugins beside its bin directory, so with FRAMESERVE_PLUGIN_PATH unset it
  // loads no plug-ins and SoundTrace is unknown.
  std::filesystem::create_directories(dir / "alone/bin");
  std::filesystem::copy_file(FRAMESERVE_TOOL, dir / "alone/bin/frameserve");
  const std::string alone = Quoted((dir / "alone/bin/frameserve").string());
  const std::string plugins = std::filesystem::path(SOUNDTRACE_PLUGIN_PATH).parent_path().string();
  const std::string script = " info -e 'TestSource().SoundTrace' --json";

  // Column 14 follows the 13 characters of "TestSource().".
  ExpectOneErrorLine(test_support::RunShell("env -u FRAMESERVE_PLUGIN_PATH " + alone + script),
                     "line 1, column 14: there is no function named 'SoundTrace'");
  // The path is colon-separated; the missing first entry is passed over and the plug-in is found
  // in the second.
  const ToolResult by_path =
      test_support::RunShell("FRAMESERVE_PLUGIN_PATH=/nonexistent:" + Quoted(plugins) + " " + alone + script);
  EXPECT_EQ(by_path.status, 0) << by_path.err;
  // 560 rows is TestSource's 480 plus the default 80-row strip SoundTrace adds below the picture
  // when no top is given.
  EXPECT_NE(by_path.out.find("\"height\": 560"), std::string::npos) << by_path.out;
  // An explicit LoadPlugin path works when neither search location is available.
  const ToolResult loaded = test_support::RunShell(
      "env -u FRAMESERVE_PLUGIN_PATH " + alone + " info --json -e " +
      Quoted("LoadPlugin(\"" + std::string(SOUNDTRACE_PLUGIN_PATH) + "\")\nTestSource().SoundTrace"));
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  // A missing plug-in file is reported with the system's reason after its name.
  ExpectOneErrorLine(test_support::RunShell("env -u FRAMESERVE_PLUGIN_PATH " + alone + " info -e 'LoadPlugin(\"nope.so\")'"),
                     "line 1, column 1: cannot load plug-in 'nope.so': No such file or directory");
}

// An installed tree finds its plug-in the same way: <prefix>/bin/../plugins.
TEST_F(BadInput, InstalledLayout) {
  // Installs the build into a fresh prefix, so the installed copy can find the plug-in only
  // through prefix/bin/../plugins.
  const ToolResult install = test_support::RunShell(Quoted(CMAKE_COMMAND_PATH) + " --install " + Quoted(BUILD_DIR) +
                                                    " --prefix " + Quoted((dir / "prefix").string()));
  ASSERT_EQ(install.status, 0) << install.err;
  const ToolResult r = test_support::RunShell("env -u FRAMESERVE_PLUGIN_PATH " + Quoted((dir / "prefix/bin/frameserve").string()) +
                                              " info --json -e 'TestSource().SoundTrace(height=20)'");
  EXPECT_EQ(r.status, 0) << r.err;
  // 500 rows is 480 plus the 20-row strip asked for; 20 is not below the 10-row minimum, so it is
  // kept rather than replaced by the default.
  EXPECT_NE(r.out.find("\"height\": 500"), std::string::npos) << r.out;
}

}  // namespace
