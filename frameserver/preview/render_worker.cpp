#include "frameserver/preview/render_worker.h"

#include <algorithm>
#include <exception>
#include <new>

namespace frameserve {

struct RenderWorker::Waiting {
  Lane lane;
  std::function<Reply()> job;
  bool done = false;
  std::optional<Reply> reply;  // empty when done without running
};

namespace {

Reply RunCaught(const std::function<Reply()>& job) {
  Reply failed;
  failed.status = 500;
  try {
    return job();
  } catch (const std::bad_alloc&) {
    failed.body = "out of memory";
  } catch (const std::exception& error) {
    failed.body = error.what();
  } catch (...) {
    failed.body = "failed with an error of unknown kind";
  }
  return failed;
}

}  // namespace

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

std::optional<Reply> RenderWorker::Run(Lane lane, std::function<Reply()> job) {
  const auto mine = std::make_shared<Waiting>(Waiting{lane, std::move(job), false, std::nullopt});
  std::unique_lock lock(mutex_);
  if (stopping_) return std::nullopt;
  const auto same_lane = std::find_if(queue_.begin(), queue_.end(), [lane](const auto& w) { return w->lane == lane; });
  if (same_lane != queue_.end()) {
    (*same_lane)->done = true;
    queue_.erase(same_lane);
  }
  queue_.push_back(mine);
  changed_.notify_all();
  changed_.wait(lock, [&mine] { return mine->done; });
  return std::move(mine->reply);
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
    std::optional<Reply> reply = RunCaught(next->job);
    lock.lock();
    next->reply = std::move(reply);
    next->done = true;
    changed_.notify_all();
  }
}

}  // namespace frameserve
