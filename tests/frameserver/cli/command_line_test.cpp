/*
 * Checks ParseCommandLine, which turns the words after the program name into a Command. A Command
 * holds its kind (render, info, preview, sync or help), where the script comes from, the output,
 * the frame range, the progress mode, the codecs, the index-cache flag and the port. Input it
 * cannot use throws UsageError, whose message names the command and points to that command's
 * --help. A help flag wins even after an unknown option.
 */
#include "frameserver/cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frameserve::Command;
using frameserve::ParseCommandLine;
using frameserve::ProgressMode;
using frameserve::UsageError;

// Takes a vector so that each test can pass a braced list of words.
Command Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

TEST(CommandLine, ReadsRenderOptions) {
  // --quiet turns progress off, and script_text stays empty because the script came as a file
  // path.
  const Command c = Parse({"render", "clip.fsc", "-o", "out.mkv", "--start", "5", "--count", "10", "--quiet",
                           "--vcodec", "libx264", "--acodec", "aac"});
  EXPECT_EQ(c.kind, Command::Kind::kRender);
  EXPECT_EQ(c.script_path, "clip.fsc");
  EXPECT_FALSE(c.script_text);
  EXPECT_EQ(c.output, "out.mkv");
  EXPECT_EQ(c.start, 5);
  EXPECT_EQ(c.count, 10);
  EXPECT_EQ(c.progress, ProgressMode::kOff);
  EXPECT_EQ(c.vcodec, "libx264");
  EXPECT_EQ(c.acodec, "aac");

  // A value may follow its option after '=' (an empty value included), as in most tools.
  const Command joined = Parse({"render", "clip.fsc", "-o", "out.mkv", "--start=5", "--count=10", "--vcodec=",
                                "--acodec=a=b"});
  EXPECT_EQ(joined.start, 5);
  EXPECT_EQ(joined.count, 10);
  EXPECT_EQ(joined.vcodec, "");
  EXPECT_EQ(joined.acodec, "a=b");
}

TEST(CommandLine, DefaultsAndInlineScripts) {
  // "-" is taken as an output name like any other, while start and count stay unset rather than
  // taking default numbers.
  const Command render = Parse({"render", "-e", "TestSource()", "-o", "-"});
  EXPECT_EQ(render.script_text, "TestSource()");
  EXPECT_TRUE(render.script_path.empty());
  EXPECT_EQ(render.output, "-");
  EXPECT_FALSE(render.start);
  EXPECT_FALSE(render.count);
  EXPECT_EQ(render.progress, ProgressMode::kAuto);
  // --progress takes no value, so s is read as the script path and progress is forced on.
  EXPECT_EQ(Parse({"render", "-o", "a.wav", "--progress", "s"}).progress, ProgressMode::kOn);

  const Command info = Parse({"info", "--json", "clip.fsc"});
  EXPECT_EQ(info.kind, Command::Kind::kInfo);
  EXPECT_TRUE(info.json);
  EXPECT_EQ(info.script_path, "clip.fsc");
  EXPECT_FALSE(Parse({"info", "-e", "x"}).json);

  // The index cache is on by default, and --no-index-cache turns it off for info, render and
  // preview alike.
  EXPECT_TRUE(info.index_cache);
  EXPECT_FALSE(Parse({"info", "x", "--no-index-cache"}).index_cache);
  EXPECT_FALSE(Parse({"render", "x", "-o", "a.y4m", "--no-index-cache"}).index_cache);

  const Command preview = Parse({"preview", "clip.fsc"});
  EXPECT_EQ(preview.kind, Command::Kind::kPreview);
  EXPECT_EQ(preview.script_path, "clip.fsc");
  // Port 0 means none was given; --port takes both the split and the '=' form.
  EXPECT_EQ(preview.port, 0);
  EXPECT_EQ(Parse({"preview", "-e", "x", "--port", "8080"}).port, 8080);
  EXPECT_EQ(Parse({"preview", "-e", "x", "--port=8081"}).port, 8081);
  EXPECT_FALSE(Parse({"preview", "x", "--no-index-cache"}).index_cache);
}

TEST(CommandLine, HelpOnEveryCommand) {
  // render x --help needs no -o, and in render --bad -h the help flag wins over the unknown option
  // before it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"info", "--help"}, {"render", "x", "--help"}, {"render", "--bad", "-h"},
           {"preview", "--help"}}) {
    SCOPED_TRACE(args.back());
    const Command c = Parse(args);
    EXPECT_EQ(c.kind, Command::Kind::kHelp);
    EXPECT_TRUE(c.help.starts_with("usage: frameserve")) << c.help;
  }
  // Each command's help lists its own options.
  EXPECT_NE(Parse({"render", "--help"}).help.find("--vcodec"), std::string::npos);
  EXPECT_NE(Parse({"info", "--help"}).help.find("--json"), std::string::npos);
}

TEST(CommandLine, RejectsWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // An empty -o counts as missing. A --count too large to read gets the same "from 1" wording as
  // 0, while --port has separate messages below 1 and above 65535. Options without values reject
  // even a joined one, and an unknown joined option is named without its value, as --bad for
  // --bad=1.
  const std::vector<Case> cases = {
      {{}, "no command given; see 'frameserve --help'"},
      {{"play", "x"}, "unknown command 'play'; see 'frameserve --help'"},
      {{"info"}, "info: give a script file or -e TEXT; see 'frameserve info --help'"},
      {{"info", "a", "-e", "x"}, "info: give a script file or -e TEXT, not both; see 'frameserve info --help'"},
      {{"info", "a", "b"}, "info: unexpected argument 'b'; see 'frameserve info --help'"},
      {{"info", "a", "-o", "x"}, "info: unknown option '-o'; see 'frameserve info --help'"},
      {{"info", "-e"}, "info: -e needs a value; see 'frameserve info --help'"},
      {{"render", "a"}, "render: -o OUT is required; see 'frameserve render --help'"},
      {{"render", "a", "-o", ""}, "render: -o OUT is required; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "-o", "y"}, "render: -o is given twice; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--start", "-1"},
       "render: --start needs a whole number from 0, got '-1'; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--start", "3x"},
       "render: --start needs a whole number from 0, got '3x'; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--count", "0"},
       "render: --count needs a whole number from 1, got '0'; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--count", "99999999999"},
       "render: --count needs a whole number from 1, got '99999999999'; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--quiet", "--progress"},
       "render: --progress and --quiet exclude each other; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--json"}, "render: unknown option '--json'; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--start=-2"},
       "render: --start needs a whole number from 0, got '-2'; see 'frameserve render --help'"},
      {{"render", "a", "-o", "x", "--quiet=yes"}, "render: --quiet takes no value; see 'frameserve render --help'"},
      {{"render", "a", "--progress=1", "-o", "x"}, "render: --progress takes no value; see 'frameserve render --help'"},
      {{"info", "a", "--json=1"}, "info: --json takes no value; see 'frameserve info --help'"},
      {{"render", "a", "-o", "x", "--bad=1"}, "render: unknown option '--bad'; see 'frameserve render --help'"},
      {{"preview", "a", "--port", "0"},
       "preview: --port needs a whole number from 1, got '0'; see 'frameserve preview --help'"},
      {{"preview", "a", "--port", "65536"}, "preview: --port must be at most 65535, got 65536; see 'frameserve preview --help'"},
      {{"preview", "a", "-o", "x"}, "preview: unknown option '-o'; see 'frameserve preview --help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Parse must throw: returning at all fails the case, and an exception other than UsageError
    // escapes the loop and fails the whole test.
    try {
      Parse(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

TEST(CommandLine, ReadsSyncOptions) {
  // For sync the positional argument is a media file, yet it is stored in script_path; --json and
  // --quiet work as they do for info and render.
  const Command sync = Parse({"sync", "take.mp4", "--json", "--quiet"});
  EXPECT_EQ(sync.kind, Command::Kind::kSync);
  EXPECT_EQ(sync.script_path, "take.mp4");
  EXPECT_TRUE(sync.json);
  EXPECT_EQ(sync.progress, ProgressMode::kOff);
  EXPECT_EQ(Parse({"sync", "-e", "x", "--progress"}).progress, ProgressMode::kOn);
  EXPECT_FALSE(Parse({"sync", "-e", "x"}).json);
  // The sync help states the sign convention of its result.
  EXPECT_NE(Parse({"sync", "--help"}).help.find("positive means the sound is late"), std::string::npos);
  try {
    // sync refuses -o, as info and preview do.
    Parse({"sync", "a", "-o", "x.mkv"});
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), "sync: unknown option '-o'; see 'frameserve sync --help'");
  }
}

}  // namespace
