#include "frameserver/writers/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "frameserver/env/errors.h"
#include "frameserver/files/write_fully.h"

namespace frameserve {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;
// A block this large (a pipe's whole capacity) gains nothing from being gathered: it is written from
// where it lies, which spares a video frame's planes a copy.
constexpr size_t kDirectWriteSize = size_t{64} << 10;

// ".out.wav.<pid>-<n>.tmp" beside the target: same directory, so the rename cannot cross file systems.
std::filesystem::path TemporaryName(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::string name = "." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                           std::to_string(counter++) + ".tmp";
  return target.parent_path() / name;
}

}  // namespace

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

OutputFile::OutputFile(const std::filesystem::path& target)
    : target_(target), name_(target == "-" ? "to standard output" : "'" + target.string() + "'") {
  buffer_.reserve(kBufferSize);
  if (target == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  // A name already taken (a crashed run's leftover) is skipped rather than reused.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = TemporaryName(target);
    int error = 0;
    interrupt_cleanup_.emplace(temporary_, [&] {
      fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      error = errno;
      return fd_ >= 0;
    });
    if (fd_ < 0 && (error != EEXIST || attempt == 100)) {
      temporary_.clear();
      interrupt_cleanup_.reset();
      Fail(error);
    }
  }
}

OutputFile::~OutputFile() {
  if (temporary_.empty()) return;
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temporary_.c_str());
}

void OutputFile::Fail(int error_number) const { Fail(std::string(std::strerror(error_number))); }

void OutputFile::Fail(const std::string& cause) const { throw IoError("cannot write " + name_ + ": " + cause); }

void OutputFile::Write(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (buffer_.size() + size > kBufferSize || size >= kDirectWriteSize) Flush();
  if (size >= kDirectWriteSize)
    WriteAll(bytes, size);
  else
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void OutputFile::Flush() {
  WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void OutputFile::WriteAll(const unsigned char* p, size_t size) {
  if (const int error = WriteFully(fd_, p, size); error != 0) Fail(error);
}

void OutputFile::Commit() {
  Flush();
  if (temporary_.empty()) return;
  if (fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail(errno);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  committed_ = true;
}

}  // namespace frameserve
