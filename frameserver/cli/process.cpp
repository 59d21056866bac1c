#include "frameserver/cli/process.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

#include "frameserver/cli/progress.h"
#include "frameserver/env/errors.h"
#include "frameserver/files/interrupt_cleanup.h"
#include "frameserver/writers/output_file.h"

namespace frameserve {
namespace {

// Reserved, not used: only the pages a deep chain reaches are ever touched. A chain of kMaxChainDepth
// filters takes about 1.5 MiB in a plain build and ten times that with AddressSanitizer.
constexpr size_t kWorkStackBytes = size_t{256} << 20;

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  return signals;
}

struct StopRequest {
  std::mutex mutex;
  std::function<void()> stop;
  const ProgressLine* progress = nullptr;
};

// Never destroyed: the signal thread may still look at it while the process exits.
StopRequest& Stopping() {
  static auto* const request = new StopRequest;
  return *request;
}

// The signals are blocked in every thread (they inherit main's mask) and taken here, in an ordinary
// thread, so the clean-up may lock and allocate as any code does, whatever the others were doing.
[[noreturn]] void AwaitInterrupt(sigset_t signals) {
  int signal = 0;
  bool line_unfinished = false;
  for (;;) {
    while (sigwait(&signals, &signal) != 0) {
    }
    const std::lock_guard lock(Stopping().mutex);
    if (!Stopping().stop) {
      line_unfinished = Stopping().progress && Stopping().progress->Unfinished();
      break;
    }
    std::exchange(Stopping().stop, nullptr)();
  }
  RemoveFilesForInterrupt();
  const std::string line = std::string(line_unfinished ? "\n" : "") + ErrorLine("interrupted") + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  _exit(128 + signal);
}

}  // namespace

void SetUpProcess() {
  IgnoreWriteSignals();
  av_log_set_level(AV_LOG_QUIET);
  const sigset_t signals = InterruptSignals();
  if (const int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0)
    throw std::system_error(error, std::generic_category(), "cannot block the interrupt signals");
  std::thread(AwaitInterrupt, signals).detach();
}

void StopOnInterrupt(std::function<void()> stop) {
  const std::lock_guard lock(Stopping().mutex);
  Stopping().stop = std::move(stop);
}

int OnLargeStack(const std::function<int()>& work) {
  struct Job {
    const std::function<int()>* work;
    int status;
  } job{&work, 0};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return work();
  pthread_t thread;
  const bool made = pthread_attr_setstacksize(&attributes, kWorkStackBytes) == 0 &&
                    pthread_create(&thread, &attributes, [](void* data) -> void* {
                      auto* job = static_cast<Job*>(data);
                      job->status = (*job->work)();
                      return nullptr;
                    }, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!made) return work();
  pthread_join(thread, nullptr);
  return job.status;
}

void ProgressOnInterrupt(const ProgressLine* line) {
  const std::lock_guard lock(Stopping().mutex);
  Stopping().progress = line;
}

}  // namespace frameserve
