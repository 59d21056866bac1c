// A render ended by SIGINT, SIGTERM or SIGHUP: the temporary file goes, an existing target stays as it
// was, one line says why, and the status is 128 + the signal's number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/frameserver/cli/tool_runner.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class Interrupt : public test_support::ToolTest {
 protected:
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Starts the tool on a render that never finishes, its stderr going to a file.
  pid_t StartRender(const std::string& script, const fs::path& out) {
    std::vector<std::string> args = {FRAMESERVE_TOOL, "render", "--quiet", "-e", script, "-o", out.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // The render is under way once its temporary file exists: the tool registers it for removal as it
  // makes it. Only this process's file counts (".out.y4m.<pid>-0.tmp"), not one an earlier case left.
  bool AwaitTemporaryFile(pid_t pid, const fs::path& out) {
    const std::string prefix = "." + out.filename().string() + "." + std::to_string(pid) + "-";
    for (;;) {
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(prefix)) return true;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;  // ended without starting to write
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // A tool that ignores the signal would stall for ever: after a minute, however loaded the machine,
  // it is killed and the test fails rather than hangs.
  static bool AwaitEnd(pid_t pid, int& status) {
    for (int waited = 0; waited < 60000; waited += 5) {
      if (waitpid(pid, &status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
};

TEST_F(Interrupt, RemovesTheTemporaryFileAndKeepsTheTarget) {
  // Stall(after) lets that many frame and audio requests through: each output is caught part-way.
  const struct {
    const char* out;
    int after;
  } outputs[] = {{"out.y4m", 3}, {"out.wav", 1}, {"out.mkv", 3}, {"out.png", 0}};
  const std::string load = "LoadPlugin(\"" + std::string(STALL_PLUGIN_PATH) + "\")\n";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const auto& output : outputs) {
      for (const bool existing : {false, true}) {
        SCOPED_TRACE(std::string(strsignal(signal)) + ", " + output.out + (existing ? ", over an existing file" : ""));
        const fs::path out = dir / output.out;
        if (existing) std::ofstream(out) << "precious";
        const std::string script =
            load + "TestSource(width=64, height=48, frames=50).Stall(after=" + std::to_string(output.after) + ")";
        const pid_t pid = StartRender(script, out);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(AwaitTemporaryFile(pid, out)) << test_support::ReadBytes(dir / "stderr");
        kill(pid, signal);
        int status = 0;
        ASSERT_TRUE(AwaitEnd(pid, status)) << "the tool went on after the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(test_support::ReadBytes(dir / "stderr"), "frameserve: interrupted\n");
        fs::remove(dir / "stderr");
        EXPECT_EQ(Files(), existing ? std::vector<std::string>{output.out} : std::vector<std::string>{});
        if (existing) {
          EXPECT_EQ(test_support::ReadBytes(out), "precious");
        }
        fs::remove(out);
      }
    }
  }
}

}  // namespace
