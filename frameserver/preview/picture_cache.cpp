/*
 * Keeps replies in a most-recently-used list, with a map from key to list node, all guarded by one
 * mutex. Find moves a hit to the front. Keep puts a new reply at the front and evicts from the
 * back until the byte total fits. NewGeneration empties both and bumps the counter that Keep
 * compares against.
 */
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

std::optional<Reply> PictureCache::Find(const PictureKey& key) {
  const std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  // splice relinks the node in place, so the iterator held in index_ stays valid.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->reply;
}

void PictureCache::Keep(uint64_t generation, const PictureKey& key, const Reply& reply) {
  // What a body holds, its spare room included: a PNG is encoded into a buffer of libpng's bound.
  const size_t size = reply.Body().capacity();
  // A body larger than the whole budget is never kept, so eviction cannot empty the cache for it.
  if (reply.status != 200 || size > max_bytes_) return;
  const std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  if (const auto old = index_.find(key); old != index_.end()) {
    bytes_ -= old->second->reply.Body().capacity();
    order_.erase(old->second);
    index_.erase(old);
  }
  bytes_ += size;
  order_.push_front({key, reply});
  index_.emplace(key, order_.begin());
  while (bytes_ > max_bytes_) {
    bytes_ -= order_.back().reply.Body().capacity();
    index_.erase(order_.back().key);
    order_.pop_back();
  }
}

}  // namespace frameserve
