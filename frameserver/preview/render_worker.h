// The one thread that renders: filters serve one request at a time, so every piece of work on the
// clip runs here, in turn.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "frameserver/preview/reply.h"

namespace frameserve {

// Kinds of work; a request waiting in a lane is dropped when a newer one of its lane comes, so a
// held-down key never queues up frames nobody will see.
enum class Lane { kPicture, kSound, kInfo, kReload };

class RenderWorker {
 public:
  RenderWorker();
  // Lets the running job finish, drops the waiting ones and joins the thread.
  ~RenderWorker();
  RenderWorker(const RenderWorker&) = delete;
  RenderWorker& operator=(const RenderWorker&) = delete;

  // Runs job on the worker and returns its reply, or nullopt when a newer job of the same lane took
  // its place before it started, or the worker stopped first. Callable from any thread. A job that
  // throws is answered 500 with the exception's text.
  std::optional<Reply> Run(Lane lane, std::function<Reply()> job);

  // Jobs waiting, the running one not counted.
  size_t Queued();

 private:
  struct Waiting;
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Waiting>> queue_;  // oldest first, at most one per lane
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace frameserve
