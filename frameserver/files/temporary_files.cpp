/*
 * Names temporary files ".NAME.<pid>-<n>.tmp" beside their targets, and removes those left by dead
 * processes by reading the pid back out of the name.
 */
#include "frameserver/files/temporary_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace frameserve {
namespace {

constexpr std::string_view kSuffix = ".tmp";

// The process that made a temporary file, from its name; nullopt for any other name.
std::optional<pid_t> MakerOf(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  const size_t dot = name.rfind('.');
  // A dot at 0 or 1 leaves no target name before the tag: ".12-3.tmp" is rejected.
  if (dot == std::string_view::npos || dot < 2) return std::nullopt;  // ".X.<pid>-<n>": a target's name first
  const std::string_view tag = name.substr(dot + 1);
  pid_t pid = 0;
  unsigned long count = 0;
  const auto [dash, pid_error] = std::from_chars(tag.data(), tag.data() + tag.size(), pid);
  // The pid must be positive and followed by '-', and the count needs at least one digit reaching
  // the end: ".out.wav.4321-0.tmp" gives 4321.
  if (pid_error != std::errc() || pid <= 0 || dash == tag.data() + tag.size() || *dash != '-') return std::nullopt;
  const auto [end, count_error] = std::from_chars(dash + 1, tag.data() + tag.size(), count);
  if (count_error != std::errc() || end != tag.data() + tag.size() || end == dash + 1) return std::nullopt;
  return pid;
}

// Signal 0 only probes; EPERM means the process exists under another user, so only ESRCH counts as
// gone.
bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  // The pid separates processes and the atomic counter separates files within this one.
  const std::string name = "." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                           std::to_string(counter++) + std::string(kSuffix);
  return target.parent_path() / name;
}

void RemoveStaleTemporaries(const std::filesystem::path& directory) {
  std::error_code error;
  // A bare file name has an empty parent, which means the current directory.
  const std::filesystem::path where = directory.empty() ? "." : directory;
  for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    const std::optional<pid_t> maker = MakerOf(path.filename().string());
    // This process's own temporaries are skipped: they may still be in use.
    if (!maker || *maker == getpid()) continue;
    struct stat file {};
    // lstat does not follow links, so a link is never taken for a regular file.
    if (lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != geteuid()) continue;
    if (ProcessIsGone(*maker)) unlink(path.c_str());
  }
}

}  // namespace frameserve
