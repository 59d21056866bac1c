#include "frameserver/preview/picture_cache.h"

namespace frameserve {

uint64_t PictureCache::Generation() {
  const std::lock_guard lock(mutex_);
  return generation_;
}

void PictureCache::NewGeneration() {
  const std::lock_guard lock(mutex_);
  ++generation_;
  order_.clear();
  index_.clear();
  bytes_ = 0;
}

std::shared_ptr<const Reply> PictureCache::Find(int64_t n, ImageFormat format) {
  const std::lock_guard lock(mutex_);
  const auto found = index_.find({n, format});
  if (found == index_.end()) return nullptr;
  order_.splice(order_.begin(), order_, found->second);
  return found->second->reply;
}

void PictureCache::Keep(uint64_t generation, int64_t n, ImageFormat format, std::shared_ptr<const Reply> reply) {
  if (!reply || reply->status != 200 || reply->body.size() > max_bytes_) return;
  const std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  const Key key{n, format};
  if (const auto old = index_.find(key); old != index_.end()) {
    bytes_ -= old->second->reply->body.size();
    order_.erase(old->second);
    index_.erase(old);
  }
  bytes_ += reply->body.size();
  order_.push_front({key, std::move(reply)});
  index_.emplace(key, order_.begin());
  while (bytes_ > max_bytes_) {
    bytes_ -= order_.back().reply->body.size();
    index_.erase(order_.back().key);
    order_.pop_back();
  }
}

}  // namespace frameserve
