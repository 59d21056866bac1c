/*
 * Checks how Render refuses bad arguments and handles failures. Some refusals come before any file
 * exists. A filter's undersized frame becomes an error. A source that breaks part-way leaves no
 * file and keeps an earlier one. A file size limit, a directory without write permission and a
 * reader that has gone all turn into messages. Cases that change process state (rlimits, user ids,
 * standard output) run in a forked child through InChild, and only the message comes back through
 * a pipe.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/writers/output_file.h"
#include "tests/frameserver/writers/render_fixture.h"

namespace writers_test {
namespace {

using test_support::ScriptedClip;
using test_support::Video;
using test_support::WithAudio;

// Empty start or count leaves that option unset, so Render's defaults apply.
struct BadRender {
  const char* name;
  VideoInfo vi;
  const char* out;
  std::optional<int> start, count;
  const char* error;
};

TEST_F(RenderTest, RefusesBeforeCreatingAnything) {
  // 250 frames, so the last frame is 249.
  const VideoInfo video = Video(8, 4, kPixelTypeYV12, 250);
  const VideoInfo audio_only = WithAudio(Video(0, 0, kPixelTypeNone, 0), 48000);
  const BadRender cases[] = {
      {"unknown extension", video, "out.avi", {}, {},
       "cannot tell the format of 'out.avi': the output must end in .y4m, .wav, .png or .mkv, or be - for Y4M on "
       "standard output"},
      {"no video for y4m", audio_only, "out.y4m", {}, {}, "the clip has no video to write to 'out.y4m'"},
      {"no video for png", audio_only, "out.png", {}, {}, "the clip has no video to write to 'out.png'"},
      {"no audio for wav", video, "out.wav", {}, {}, "the clip has no audio to write to 'out.wav'"},
      {"rgb into y4m", Video(8, 4, kPixelTypeRGB32), "out.y4m", {}, {},
       "Y4M holds YUV video only: render an RGB32 clip to .mkv or .png"},
      {"start past the end", video, "out.y4m", 500, {}, "first frame 500 is past the clip's last frame 249"},
      {"negative start", video, "out.mkv", -1, {}, "first frame -1 is before the clip's first frame 0"},
      {"empty count", video, "out.y4m", {}, 0, "a range of 0 frames: at least 1 is needed"},
      {"range without frames", audio_only, "out.wav", 3, {}, "a range of frames needs a clip with frames"},
      {"several frames into png", video, "out.png", {}, 2, ".png holds one frame, not 2"},
  };
  // Saved so the working directory can be restored after the loop.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);  // the messages name the output as given
  for (const BadRender& c : cases) {
    SCOPED_TRACE(c.name);
    frameserve::RenderOptions options;
    options.start = c.start;
    options.count = c.count;
    // A fresh clip is used for each case.
    EXPECT_EQ(RenderError(new ScriptedClip(c.vi), env, c.out, options), c.error);
    // A refusal must come before anything is created in dir.
    EXPECT_TRUE(Files().empty());
  }
  // Restored so later tests see the original working directory.
  fs::current_path(cwd);
}

// A filter whose frames are smaller than its clip says: YUY2 is unpacked by the clip's rows, so such a
// frame is an error rather than a read past its buffer.
class ShortFrames : public ScriptedClip {
 public:
  using ScriptedClip::ScriptedClip;
  // Every frame is made at half the clip's height: an 8x4 clip gets 8x2 frames.
  PVideoFrame GetFrame(int, IScriptEnvironment* env) override {
    VideoInfo smaller = GetVideoInfo();
    smaller.height /= 2;
    return env->NewVideoFrame(smaller);
  }
};

TEST_F(RenderTest, Yuy2FrameSmallerThanItsClipIsAnError) {
  const std::string error = RenderError(new ShortFrames(Video(8, 4, kPixelTypeYUY2, 3)), env, dir / "out.y4m");
  // Only the substring is required, and the whole message is printed if it is missing.
  EXPECT_NE(error.find("a filter gave a frame of 8x2 for a clip of 8x4"), std::string::npos) << error;
  EXPECT_TRUE(Files().empty());
}

// A source that breaks part-way leaves no file behind, and an earlier file as it was.
TEST_F(RenderTest, FailedRenderLeavesNoFileAndKeepsTheOldOne) {
  // The same failure path is checked for each of the three writers.
  for (const char* name : {"out.y4m", "out.wav", "out.mkv"}) {
    SCOPED_TRACE(name);
    const VideoInfo vi = WithAudio(Video(8, 4, kPixelTypeYV12, 250), 48000);
    EXPECT_THROW(frameserve::Render(PClip(new FailingClip(vi, 3)), env, dir / name, {}), test_support::ChildFailure);
    EXPECT_TRUE(Files().empty());

    // A 3-byte earlier file that a failed render must leave as it is.
    WriteBytes(dir / name, "old");
    EXPECT_THROW(frameserve::Render(PClip(new FailingClip(vi, 3)), env, dir / name, {}), test_support::ChildFailure);
    EXPECT_EQ(Files(), std::vector<std::string>{name});
    const std::vector<uint8_t> old = ReadBytes(dir / name);
    EXPECT_EQ(std::string(old.begin(), old.end()), "old");

    // The file grows past 3 bytes only if the good render replaced it.
    frameserve::Render(PClip(new ScriptedClip(vi)), env, dir / name, {});  // a good render replaces it
    EXPECT_GT(ReadBytes(dir / name).size(), 3u);
    // Removed so the next pass starts with an empty dir.
    fs::remove(dir / name);
  }
}

// Runs body in a child process and returns what it printed to the pipe, so limits and signals set for
// the test cannot leak into the others. A child killed by a signal reports the signal.
std::string InChild(const std::function<std::string()>& body) {
  // Pipe: the child writes its result to fds[1], and the parent reads fds[0].
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    // The child closes its copy of the read end.
    close(fds[0]);
    std::string result;
    try {
      result = body();
    } catch (const std::exception& error) {
      result = std::string("exception: ") + error.what();
    }
    (void)!write(fds[1], result.data(), result.size());
    // _exit ends the child without running exit handlers or the test framework's teardown in the
    // copied process.
    _exit(0);
  }
  // The parent closes its write end, so read sees end of file once the child exits.
  close(fds[1]);
  std::string result;
  char block[512];
  // Reads until end of file (0) or an error (-1), so results of any length arrive whole.
  for (ssize_t n; (n = read(fds[0], block, sizeof block)) > 0;) result.append(block, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting reaps the child and fills status. A signal outranks any text the child wrote.
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return result;
}

TEST_F(RenderTest, FileSizeLimitIsAnErrorNotASignal) {
  for (const char* name : {"big.y4m", "big.mkv"}) {
    SCOPED_TRACE(name);
    const fs::path out = dir / name;
    const std::string error = InChild([&] {
      frameserve::IgnoreWriteSignals();  // as the tool's main does
      // 64 KiB, far below 50 frames of 320x240 YV12 (115200 bytes each).
      const rlimit limit = {64 << 10, 64 << 10};
      // Where the limit cannot be set, the test is skipped, not failed.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip");
      frameserve::ScriptEnvironment child_env;
      PClip clip = new ScriptedClip(Video(320, 240, kPixelTypeYV12, 50));
      return RenderError(clip, child_env, out);
    });
    if (error == "skip") GTEST_SKIP() << "cannot limit the file size here";
    // With the write signals ignored, the write past the limit fails with EFBIG, whose message is
    // "File too large".
    EXPECT_EQ(error, "cannot write '" + out.string() + "': File too large");
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(RenderTest, UnwritableDirectoryIsAnError) {
  // Others can still enter dir, so the unprivileged child can reach it.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directory(dir / "locked");
  // locked has no write permission for anyone.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  const std::string error = InChild([&] {
    // Root writes anywhere: become an ordinary user first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return std::string("skip");
    fs::current_path(dir);
    frameserve::ScriptEnvironment child_env;
    return RenderError(new ScriptedClip(Video(8, 4, kPixelTypeYV12, 2)), child_env, "locked/out.y4m");
  });
  // Write permission is given back before the checks, so the fixture can clean locked up.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  if (error == "skip") GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(error, "cannot write 'locked/out.y4m': Permission denied");
  // Nothing, not even a temporary file, appeared in locked.
  EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

// A reader that has gone is told apart from other failures: the tool ends quietly on it.
TEST_F(RenderTest, ClosedStandardOutputIsAClosedPipe) {
  const std::string error = InChild([] {
    int fds[2];
    if (pipe(fds) != 0) return std::string("no pipe");
    // With the read end closed, writes to fds[1] fail with EPIPE; with the signal ignored, they do
    // not kill the process.
    close(fds[0]);  // nobody reads
    frameserve::IgnoreWriteSignals();  // as the tool's main does
    // Standard output is saved, then pointed at the pipe, and restored after the render.
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    frameserve::ScriptEnvironment child_env;
    std::string result = "no error";
    try {
      // "-" writes Y4M to standard output.
      frameserve::Render(PClip(new ScriptedClip(Video(8, 4, kPixelTypeYV12, 2))), child_env, "-", {});
    } catch (const frameserve::ClosedPipe& closed) {
      result = closed.what();
    }
    dup2(saved, STDOUT_FILENO);
    return result;
  });
  EXPECT_EQ(error, "cannot write to standard output: the reader has gone");
}

}  // namespace
}  // namespace writers_test
