/*
 * Runs queued jobs one at a time on its own thread. Each caller enqueues a shared Waiting record
 * and sleeps on the one condition variable until done is set. Loop sets it after the job, while
 * Stop or a newer job of the same lane sets it when dropping the record. The flag ran tells a
 * finished job apart from one let go of.
 */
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
  Stop();
  thread_.join();
}

void RenderWorker::Stop() {
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  // Queued callers wake with ran still false, so RunOnWorker returns false for them.
  for (const auto& waiting : queue_) waiting->done = true;
  queue_.clear();
  if (running_) running_->done = true;
  changed_.notify_all();
}

bool RenderWorker::Stopped() {
  const std::lock_guard lock(mutex_);
  return stopping_;
}

bool RenderWorker::AwaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return !running_; });
}

bool RenderWorker::RunOnWorker(Lane lane, std::function<void()> job) {
  const auto mine = std::make_shared<Waiting>(Waiting{lane, std::move(job), false, false});
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  const auto same_lane = std::find_if(queue_.begin(), queue_.end(), [lane](const auto& w) { return w->lane == lane; });
  // The older waiting job of this lane is dropped unstarted, and its caller wakes with false.
  if (same_lane != queue_.end()) {
    (*same_lane)->done = true;
    queue_.erase(same_lane);
  }
  queue_.push_back(mine);
  changed_.notify_all();
  // Woken by Loop after a job, by Stop, or by a newer caller dropping this one.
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
    running_ = queue_.front();
    queue_.pop_front();
    // The lock is released while the job runs so callers can queue, and Stop can let go of this
    // job.
    lock.unlock();
    running_->job();
    lock.lock();
    // Let go of by Stop meanwhile: its caller has gone on without it.
    if (!running_->done) running_->ran = true;
    running_->done = true;
    running_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace frameserve
