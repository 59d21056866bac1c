// The one thread that renders: filters serve one request at a time, so every piece of work on the
// clip runs here, in turn.
#pragma once

#include <chrono>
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
enum class Lane { kPicture, kSound, kPeaks, kInfo, kReload };

class RenderWorker {
 public:
  RenderWorker();
  // Stops, then waits for the running job to end and joins the thread.
  ~RenderWorker();
  RenderWorker(const RenderWorker&) = delete;
  RenderWorker& operator=(const RenderWorker&) = delete;

  // Runs job on the worker and returns what it returns, or nullopt when a newer job of the same lane
  // took its place before it started, or the worker stopped first. Callable from any thread; what job
  // throws is thrown here. job is kept by the worker and may outlive this call (a job the worker was
  // stopped in the middle of), so it holds what it uses by value.
  template <typename Job>
  auto Run(Lane lane, Job job) -> std::optional<decltype(job())> {
    struct Outcome {
      std::optional<decltype(job())> result;
      std::exception_ptr failure;
    };
    const auto outcome = std::make_shared<Outcome>();
    const bool ran = RunOnWorker(lane, [outcome, job = std::move(job)]() mutable {
      try {
        outcome->result.emplace(job());
      } catch (...) {
        outcome->failure = std::current_exception();
      }
    });
    if (!ran) return std::nullopt;
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    return std::move(outcome->result);
  }

  // Jobs waiting, the running one not counted.
  size_t Queued();

  // Lets go of every caller at once, the running job's too (it gets nullopt), and takes no more jobs.
  // The running job is not interrupted: a script that never finishes opening would never return.
  void Stop();
  bool Stopped();
  // Waits up to limit for the running job to end; false when it is still running, when the worker
  // cannot be destroyed without waiting for it.
  bool AwaitIdle(std::chrono::milliseconds limit);

 private:
  struct Waiting;
  // job does not throw. False when it was dropped or let go of unfinished.
  bool RunOnWorker(Lane lane, std::function<void()> job);
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Waiting>> queue_;  // oldest first, at most one per lane
  std::shared_ptr<Waiting> running_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace frameserve
