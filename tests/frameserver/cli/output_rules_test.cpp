// What the tool does with the file it writes: a replaced file keeps its mode, a link leads to the file it
// names, no file the script reads is ever replaced, temporary files of runs that died are cleared away
// while no link planted beside the output is followed, a chain too deep for the stack is refused, and a
// reader that goes away ends the render quietly.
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
using test_support::ReadBytes;
using test_support::RunShell;
using test_support::ToolResult;

constexpr const char* kClip = "TestSource(width=64, height=48, frames=3)";

class OutputRules : public test_support::ToolTest {
 protected:
  ToolResult Render(const std::string& out, const std::string& script = kClip) const {
    return Tool("render -e " + Quoted(script) + " -o " + Quoted(out) + " --quiet");
  }
  void Write(const fs::path& file, const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
  static unsigned Mode(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    return status.st_mode & 07777;
  }
  // A process id that no process has now: a shell's own, after it ended.
  static std::string DeadProcess() {
    std::string pid = RunShell("sh -c 'echo $$'").out;
    pid.pop_back();
    return pid;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OutputRules, AReplacedFileKeepsItsModeAndANewOneTakesTheUmask) {
  const mode_t old_umask = umask(027);
  const ToolResult made = Render("out.y4m");
  umask(old_umask);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Mode(dir / "out.y4m"), 0640u);
  for (const unsigned mode : {0600u, 0755u, 0444u}) {
    SCOPED_TRACE(mode);
    fs::permissions(dir / "out.y4m", static_cast<fs::perms>(mode));
    Write(dir / "out.y4m", "old");
    ASSERT_EQ(Render("out.y4m").status, 0);
    EXPECT_EQ(Mode(dir / "out.y4m"), mode);
    EXPECT_TRUE(ReadBytes(dir / "out.y4m").starts_with("YUV4MPEG2 W64 H48"));
  }
}

TEST_F(OutputRules, ALinkIsWrittenThroughToTheFileItNames) {
  fs::create_directories(dir / "links");
  Write(dir / "real.y4m", "old");
  fs::permissions(dir / "real.y4m", static_cast<fs::perms>(0640));
  fs::create_symlink("../real.y4m", dir / "links" / "near.y4m");  // relative to the link's own directory
  fs::create_symlink(dir / "links" / "near.y4m", dir / "far.y4m");  // a chain of two
  fs::create_symlink("made.y4m", dir / "dangling.y4m");
  for (const char* out : {"far.y4m", "links/near.y4m", "dangling.y4m"}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(Render(out).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / out));
  }
  EXPECT_TRUE(ReadBytes(dir / "real.y4m").starts_with("YUV4MPEG2 W64 H48"));
  EXPECT_EQ(Mode(dir / "real.y4m"), 0640u);
  EXPECT_TRUE(ReadBytes(dir / "made.y4m").starts_with("YUV4MPEG2 W64 H48"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.y4m", "far.y4m", "links", "made.y4m", "real.y4m"}));
}

TEST_F(OutputRules, AFileTheScriptReadsIsNeverTheOutput) {
  const std::string picture = ReadBytes(Y4m());
  Write(dir / "script.y4m", std::string(kClip) + "\n");  // a script, whatever its name says
  fs::create_symlink("picture.y4m", dir / "link.y4m");
  fs::create_hard_link(dir / "picture.y4m", dir / "hard.y4m");
  struct Case {
    std::string args;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"render picture.y4m -o picture.y4m", "picture.y4m"},
      {"render -e 'MediaSource(\"picture.y4m\")' -o link.y4m", "link.y4m"},
      {"render -e 'AudioDub(MediaSource(\"picture.y4m\"), TestSource())' -o hard.y4m", "hard.y4m"},
      {"render script.y4m -o script.y4m", "script.y4m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::vector<std::string> before = Names();
    ExpectOneErrorLine(Tool(c.args + " --quiet"), "the output is an input of the script: " + c.output);
    EXPECT_EQ(Names(), before);
  }
  EXPECT_EQ(ReadBytes(dir / "picture.y4m"), picture);
  EXPECT_EQ(ReadBytes(dir / "script.y4m"), std::string(kClip) + "\n");
}

TEST_F(OutputRules, TemporaryFilesOfDeadRunsGoAndPlantedLinksAreNeverFollowed) {
  const std::string dead = DeadProcess(), alive = std::to_string(getpid());
  Write(dir / "victim", "keep");
  Write(dir / (".out.y4m." + dead + "-0.tmp"), "left by a killed run");
  Write(dir / (".other.wav." + dead + "-7.tmp"), "left by a crashed run");
  Write(dir / (".out.y4m." + alive + "-0.tmp"), "a run still going");
  Write(dir / "notes.tmp", "not ours");
  fs::create_symlink("victim", dir / (".link.y4m." + dead + "-1.tmp"));
  ASSERT_EQ(Render("out.y4m").status, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{".link.y4m." + dead + "-1.tmp", ".out.y4m." + alive + "-0.tmp",
                                               "notes.tmp", "out.y4m", "victim"}));
  EXPECT_EQ(ReadBytes(dir / "victim"), "keep");
}

// Each filter asks the one below it for its frames and sound, one call inside the other, so a chain too
// deep for the stack must be refused before it is read: never a crash, never a file left behind.
TEST_F(OutputRules, AChainTooDeepForTheStackIsRefused) {
  const auto chain = [&](int filters) {
    std::string script = "TestSource(width=64, height=48, frames=2)\n";
    for (int i = 0; i < filters; ++i) script += "CacheAudio()\n";
    const fs::path file = dir / ("chain" + std::to_string(filters) + ".fsc");
    Write(file, script);
    return file.filename().string();
  };
  ExpectOneErrorLine(Tool("render " + chain(100000) + " -o deep.wav"),
                     "line 10001, column 1: CacheAudio: the chain of filters would be more than 10000 clips deep");
  EXPECT_FALSE(fs::exists(dir / "deep.wav"));
  const ToolResult limit = Tool("render " + chain(9999) + " -o limit.wav --quiet");
  EXPECT_EQ(limit.status, 0) << limit.err;
  EXPECT_EQ(Names().size(), 3u);  // the two scripts, limit.wav and nothing else
}

// A reader that stops reading (`| head`) ends the tool as it ends cat: by SIGPIPE, without a word.
TEST_F(OutputRules, AClosedPipeEndsQuietly) {
  // render's own case is WriteFailure.BrokenPipeOnStandardOutput; info writes little, after the reader went.
  const ToolResult r = RunShell("cd " + Quoted(dir.string()) + " && { sleep 1; " + Quoted(FRAMESERVE_TOOL) +
                                " info -e 'TestSource()' 2>err; echo $? >status; } | true; cat err status");
  EXPECT_EQ(r.out, "141\n");
}

}  // namespace
