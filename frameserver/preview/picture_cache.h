// Pictures lately sent, kept so that a step back to one of them costs no render: in a long-GOP file a
// frame before the last one decoded means decoding again from its keyframe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "frameserver/preview/reply.h"

namespace frameserve {

enum class ImageFormat { kJpeg, kPng };

// Least recently used first out, bounded in bytes. A picture belongs to the script's run that made it:
// once the script is run again every kept picture is forgotten, and one made by the old run that is
// offered afterwards is refused, so a reload never serves a stale picture. Callable from any thread.
class PictureCache {
 public:
  explicit PictureCache(size_t max_bytes) : max_bytes_(max_bytes) {}

  // Which run of the script the clip now is; read it where the clip is asked, before asking.
  uint64_t Generation();
  // The script runs again: forgets every picture and begins a new generation.
  void NewGeneration();

  // Frame n of the current generation as last kept, or null.
  std::shared_ptr<const Reply> Find(int64_t n, ImageFormat format);
  // Keeps what frame n of generation made, unless that generation is over or the reply is no picture.
  void Keep(uint64_t generation, int64_t n, ImageFormat format, std::shared_ptr<const Reply> reply);

 private:
  using Key = std::pair<int64_t, ImageFormat>;
  struct Entry {
    Key key;
    std::shared_ptr<const Reply> reply;
  };

  std::mutex mutex_;
  const size_t max_bytes_;
  size_t bytes_ = 0;
  uint64_t generation_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::map<Key, std::list<Entry>::iterator> index_;
};

}  // namespace frameserve
