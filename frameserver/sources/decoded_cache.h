// Pictures decoded on the way to a frame asked for, kept so that the next steps back through a group of
// pictures are served without decoding it again from its keyframe. Bounded by bytes, the least
// recently used going first.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "frameserver/av/av_handles.h"

namespace frameserve {

class DecodedCache {
 public:
  explicit DecodedCache(int64_t capacity_bytes) : capacity_(capacity_bytes) {}

  // Keeps a reference to the picture of source frame n (not a copy), pushing out the oldest pictures
  // until the whole fits; a picture larger than the whole cache is not kept.
  void Put(int n, const AVFrame& picture);
  // The picture of source frame n, or null; a hit makes it the most recently used.
  const AVFrame* Find(int n);
  bool Contains(int n) const { return entries_.contains(n); }
  void Clear();

  int64_t Bytes() const { return bytes_; }

 private:
  struct Entry {
    AvPtr<AVFrame> picture;
    int64_t bytes;
    std::list<int>::iterator age;
  };

  int64_t capacity_;
  int64_t bytes_ = 0;
  std::unordered_map<int, Entry> entries_;
  std::list<int> ages_;  // most recently used first
};

}  // namespace frameserve
