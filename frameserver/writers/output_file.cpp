#include "frameserver/writers/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "frameserver/env/errors.h"
#include "frameserver/files/temporary_files.h"
#include "frameserver/files/write_fully.h"

namespace frameserve {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;
// A block this large (a pipe's whole capacity) gains nothing from being gathered: it is written from
// where it lies, which spares a video frame's planes a copy.
constexpr size_t kDirectWriteSize = size_t{64} << 10;

constexpr int kMostLinks = 40;  // as the kernel follows, before ELOOP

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
  target_ = FileAtEndOfLinks(target);
  struct stat existing {};
  const bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) Fail(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe is written as it is: a file renamed over it would take its place (/dev/null).
    fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    owns_descriptor_ = true;
    return;
  }
  RemoveStaleTemporaries(target_.parent_path());
  // A name already taken (a leftover of a run that may still be going) is skipped rather than reused;
  // O_EXCL and O_NOFOLLOW never open what a link planted at the name points to.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = TemporaryNameBeside(target_);
    int error = 0;
    interrupt_cleanup_.emplace(temporary_, [&] {
      // A file that replaces another starts private and then takes the old one's mode; a new file gets
      // 0666 less the umask.
      fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
      error = errno;
      return fd_ >= 0;
    });
    if (fd_ < 0 && (error != EEXIST || attempt == 100)) {
      temporary_.clear();
      interrupt_cleanup_.reset();
      Fail(error);
    }
  }
  owns_descriptor_ = true;
  if (exists) KeepOwnerAndMode(existing);
}

OutputFile::~OutputFile() {
  if (owns_descriptor_ && fd_ >= 0) close(fd_);
  if (!temporary_.empty() && !committed_) unlink(temporary_.c_str());
}

std::filesystem::path OutputFile::FileAtEndOfLinks(const std::filesystem::path& path) const {
  std::filesystem::path at = path;
  for (int links = 0;; ++links) {
    struct stat entry {};
    if (lstat(at.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return at;
    if (links == kMostLinks) Fail(ELOOP);
    std::error_code error;
    const std::filesystem::path to = std::filesystem::read_symlink(at, error);
    if (error) Fail(error.value());
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
}

void OutputFile::KeepOwnerAndMode(const struct stat& old) const {
  // The owner can only be kept where we may give the file away (as root); the group where we belong
  // to it. Either way the mode comes after, since a change of owner clears the set-id bits.
  if (fchown(fd_, old.st_uid, old.st_gid) != 0) (void)!fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
  if (fchmod(fd_, old.st_mode & 07777) != 0) Fail(errno);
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
  const int error = WriteFully(fd_, p, size);
  if (error == EPIPE) throw ClosedPipe("cannot write " + name_ + ": the reader has gone");
  if (error != 0) Fail(error);
}

void OutputFile::Commit() {
  Flush();
  if (temporary_.empty()) return;  // standard output, a device or a pipe: nothing to rename
  if (fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail(errno);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  committed_ = true;
}

}  // namespace frameserve
