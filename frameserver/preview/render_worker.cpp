#include "frameserver/preview/render_worker.h"

#include <algorithm>

namespace frameserve {

struct RenderWorker::Waiting {
  Lane lane;
  std::function<void()> job;
  bool done = false;
  bool ran = false;
};

RenderWorker::RenderWorker() : thread_([this] { Loop(); }) {}

RenderWorker::~RenderWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& waiting : queue_) waiting->done = true;
    queue_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

bool RenderWorker::RunOnWorker(Lane lane, std::function<void()> job) {
  const auto mine = std::make_shared<Waiting>(Waiting{lane, std::move(job), false, false});
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  const auto same_lane = std::find_if(queue_.begin(), queue_.end(), [lane](const auto& w) { return w->lane == lane; });
  if (same_lane != queue_.end()) {
    (*same_lane)->done = true;
    queue_.erase(same_lane);
  }
  queue_.push_back(mine);
  changed_.notify_all();
  changed_.wait(lock, [&mine] { return mine->done; });
  return mine->ran;
}

size_t RenderWorker::Queued() {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

void RenderWorker::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::shared_ptr<Waiting> next = queue_.front();
    queue_.pop_front();
    lock.unlock();
    next->job();
    lock.lock();
    next->ran = true;
    next->done = true;
    changed_.notify_all();
  }
}

}  // namespace frameserve
