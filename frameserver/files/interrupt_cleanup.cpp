/*
 * Keeps the paths of registered files in one process-wide map under a mutex, each under an id
 * given out in turn. Each object adds its path when made and erases it when destroyed; the
 * interrupt handler unlinks all of them.
 */
#include "frameserver/files/interrupt_cleanup.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace frameserve {
namespace {

struct Registry {
  std::mutex mutex;
  uint64_t next_id = 0;
  std::map<uint64_t, std::string> paths;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: a handler may need it during exit
  return *registry;
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(const std::filesystem::path& path, const std::function<bool()>& create) {
  Registry& r = TheRegistry();
  const std::lock_guard lock(r.mutex);
  id_ = r.next_id++;
  if (create()) r.paths.emplace(id_, path.string());
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
  Registry& r = TheRegistry();
  const std::lock_guard lock(r.mutex);
  r.paths.erase(id_);
}

void RemoveFilesForInterrupt() {
  Registry& r = TheRegistry();
  // Left locked, so any thread that registers or unregisters afterwards blocks until the process
  // ends.
  r.mutex.lock();  // held until the process ends
  for (const auto& [id, path] : r.paths) unlink(path.c_str());
}

}  // namespace frameserve
