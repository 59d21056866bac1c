#include "frameserver/files/interrupt_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The handler removes the registered files while the rest of the process runs on, then ends it. A file
// being made at that moment must end up removed or never made: a file made just after the handler
// looked would be left behind.
TEST(RemovedOnInterrupt, AFileMadeWhileTheHandlerRunsIsRemovedOrNeverMade) {
  const fs::path dir = fs::temp_directory_path() / ("interrupt-cleanup-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "part.tmp";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> making{false};
    std::thread handler([&] {
      while (!making) std::this_thread::yield();
      frameserve::RemoveFilesForInterrupt();
      // The real handler writes its line before it ends the process: the others run on meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      _exit(0);
    });
    const frameserve::RemovedOnInterrupt registered(file, [&] {
      making = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the handler starts meanwhile
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      return fd >= 0 && close(fd) == 0;
    });
    handler.join();  // never returns: the handler ends the process
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_FALSE(fs::exists(file));
  fs::remove_all(dir);
}

}  // namespace
