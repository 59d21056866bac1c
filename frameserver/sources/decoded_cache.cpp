#include "frameserver/sources/decoded_cache.h"

namespace frameserve {
namespace {

// What holding the picture keeps alive: its buffers, shared with the decoder while it predicts from them.
int64_t HeldBytes(const AVFrame& picture) {
  int64_t bytes = 0;
  for (const AVBufferRef* buffer : picture.buf)
    if (buffer) bytes += static_cast<int64_t>(buffer->size);
  return bytes;
}

}  // namespace

void DecodedCache::Put(int n, const AVFrame& picture) {
  const int64_t bytes = HeldBytes(picture);
  if (bytes > capacity_ || entries_.contains(n)) return;
  while (bytes_ + bytes > capacity_ && !ages_.empty()) {
    const auto oldest = entries_.find(ages_.back());
    bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
    ages_.pop_back();
  }
  AvPtr<AVFrame> copy = NewFrame();
  if (av_frame_ref(copy.get(), &picture) < 0) return;  // only a cache: a picture not kept is decoded again
  ages_.push_front(n);
  entries_.emplace(n, Entry{std::move(copy), bytes, ages_.begin()});
  bytes_ += bytes;
}

const AVFrame* DecodedCache::Find(int n) {
  const auto found = entries_.find(n);
  if (found == entries_.end()) return nullptr;
  ages_.splice(ages_.begin(), ages_, found->second.age);
  return found->second.picture.get();
}

void DecodedCache::Clear() {
  entries_.clear();
  ages_.clear();
  bytes_ = 0;
}

}  // namespace frameserve
