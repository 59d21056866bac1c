// Pictures lately sent, kept so that a step back to one of them costs no render: in a long-GOP file a
// frame before the last one decoded means decoding again from its keyframe.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include "frameserver/preview/reply.h"

namespace frameserve {

enum class ImageFormat { kJpeg, kPng };

// A picture as asked: the frame, its format and the box it was fitted to (0 x 0 for its own size).
struct PictureKey {
  int64_t frame;
  ImageFormat format;
  int width;
  int height;
  auto operator<=>(const PictureKey&) const = default;
};

// Least recently used first out, bounded in bytes. A picture belongs to the script's run that made it:
// once the script is run again every kept picture is forgotten, and one made by the old run that is
// offered afterwards is refused, so a reload never serves a stale picture. Callable from any thread.
// Replies share their bodies: keeping one copies no picture.
class PictureCache {
 public:
  explicit PictureCache(size_t max_bytes) : max_bytes_(max_bytes) {}

  // Which run of the script the clip now is; read it where the clip is asked, before asking.
  uint64_t Generation();
  // The script runs again: forgets every picture and begins a new generation.
  void NewGeneration();

  // The picture of the current generation as last kept, or null.
  std::optional<Reply> Find(const PictureKey& key);
  // Keeps what generation made, unless that generation is over or the reply is no picture.
  void Keep(uint64_t generation, const PictureKey& key, const Reply& reply);

 private:
  struct Entry {
    PictureKey key;
    Reply reply;
  };

  std::mutex mutex_;
  const size_t max_bytes_;
  size_t bytes_ = 0;
  uint64_t generation_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::map<PictureKey, std::list<Entry>::iterator> index_;
};

}  // namespace frameserve
