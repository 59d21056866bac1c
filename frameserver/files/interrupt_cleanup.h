// Files that an interrupted process must not leave behind: temporary files that a finished run renames
// or removes itself. Whoever handles the interrupt removes the files registered at that moment.
#pragma once

#include <cstdint>
#include <filesystem>

namespace frameserve {

// Registers path for as long as it lives.
class RemovedOnInterrupt {
 public:
  explicit RemovedOnInterrupt(const std::filesystem::path& path);
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

 private:
  uint64_t id_;
};

// Removes every file registered now and keeps the registry locked, so none is added or renamed after:
// for a handler that ends the process straight after.
void RemoveFilesForInterrupt();

}  // namespace frameserve
