// Files that an interrupted process must not leave behind: temporary files that a finished run renames
// or removes itself. Whoever handles the interrupt removes the files registered at that moment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace frameserve {

// Registers a file for as long as it lives.
class RemovedOnInterrupt {
 public:
  // Makes the file at path with create and registers it in one step, under the registry's lock: an
  // interrupt handled at that moment either finds the file registered or ends the process before it
  // is made. When create returns false (it could not make the file), nothing is registered.
  RemovedOnInterrupt(const std::filesystem::path& path, const std::function<bool()>& create);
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
