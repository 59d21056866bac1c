// The one thread that renders: filters serve one request at a time, so every piece of work on the
// clip runs here, in turn.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>


namespace frameserve {

// Kinds of work; a request waiting in a lane is dropped when a newer one of its lane comes, so a
// held-down key never queues up frames nobody will see.
enum class Lane { kPicture, kSound, kInfo, kReload, kSync };

class RenderWorker {
 public:
  RenderWorker();
  // Lets the running job finish, drops the waiting ones and joins the thread.
  ~RenderWorker();
  RenderWorker(const RenderWorker&) = delete;
  RenderWorker& operator=(const RenderWorker&) = delete;

  // Runs job on the worker and returns what it returns, or nullopt when a newer job of the same lane
  // took its place before it started, or the worker stopped first. Callable from any thread; what job
  // throws is thrown here.
  template <typename Job>
  auto Run(Lane lane, Job job) -> std::optional<decltype(job())> {
    std::optional<decltype(job())> result;
    std::exception_ptr failure;
    const bool ran = RunOnWorker(lane, [&] {
      try {
        result.emplace(job());
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
    return ran ? std::move(result) : std::nullopt;
  }

  // Jobs waiting, the running one not counted.
  size_t Queued();

 private:
  struct Waiting;
  // job does not throw. False when it was dropped unrun.
  bool RunOnWorker(Lane lane, std::function<void()> job);
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Waiting>> queue_;  // oldest first, at most one per lane
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace frameserve
