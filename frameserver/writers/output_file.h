// Where a render's bytes go: a file that appears only when complete, or standard output.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frameserver/files/interrupt_cleanup.h"

namespace frameserve {

// Makes write errors reach the caller as errors rather than signals: a closed pipe (SIGPIPE) and a
// file-size limit (SIGXFSZ) would otherwise end the process before write() could report EPIPE or EFBIG.
void IgnoreWriteSignals();

// Writes go to a temporary file beside the target; Commit() syncs it and renames it over the target, so
// the target is either untouched or complete. Destroyed without Commit() (an error, an exception), the
// temporary file is removed; an interrupt removes it too, and the next output to the same directory
// removes those of runs that were killed or crashed. A target that is a symbolic link stands for the
// file it points to, which is replaced and keeps its mode (a new file: 0666 less the umask); a device or
// a named pipe is written directly. Every failure is an IoError naming the target as the user wrote it;
// a pipe whose reader has gone is a ClosedPipe.
class OutputFile {
 public:
  // "-" is standard output: written as it comes, nothing to rename.
  explicit OutputFile(const std::filesystem::path& target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t size);
  void Commit();

  // Where the bytes go, for a writer that must also seek (the muxer): it writes through this, never
  // opening the file again by name, and leaves Write() unused.
  int Descriptor() const { return fd_; }
  // Throws "cannot write 'out.wav': <cause>".
  [[noreturn]] void Fail(int error_number) const;
  [[noreturn]] void Fail(const std::string& cause) const;

 private:
  void Flush();
  void WriteAll(const unsigned char* data, size_t size);
  std::filesystem::path FileAtEndOfLinks(const std::filesystem::path& path) const;
  void KeepOwnerAndMode(const struct stat& old) const;

  std::filesystem::path target_;  // the file written: the output's name, or the file its links lead to
  std::filesystem::path temporary_;
  std::optional<RemovedOnInterrupt> interrupt_cleanup_;  // of temporary_, registered as it is made
  std::string name_;  // "'out.wav'" or "to standard output", as messages name the target
  int fd_ = -1;
  bool owns_descriptor_ = false;  // not standard output's
  bool committed_ = false;
  std::vector<unsigned char> buffer_;  // writes are gathered into large blocks
};

}  // namespace frameserve
