#include "frameserver/env/script_thread.h"

#include <cstring>
#include <string>

#include "frameserver/env/errors.h"

namespace frameserve {
namespace {

// Reserved, not used: only the pages a deep chain reaches are ever touched. A chain of kMaxChainDepth
// filters takes about 1.5 MiB in a plain build and ten times that with AddressSanitizer.
constexpr size_t kStackBytes = size_t{256} << 20;

}  // namespace

ScriptThread::ScriptThread(std::function<void()> work) : work_(std::move(work)) {
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attributes, kStackBytes);
    if (error == 0) {
      error = pthread_create(&thread_, &attributes, [](void* self) -> void* {
        static_cast<ScriptThread*>(self)->work_();
        return nullptr;
      }, this);
    }
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) throw Error(std::string("cannot start a thread for the script's work: ") + std::strerror(error));
}

ScriptThread::~ScriptThread() { pthread_join(thread_, nullptr); }

}  // namespace frameserve
