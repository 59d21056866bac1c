// What the tool tells MediaSource when it registers it: the index cache, and how many decoded pictures
// to keep for stepping back.
#pragma once

#include <cstdint>

#include "frameserver/sources/index_cache.h"

namespace frameserve {

inline constexpr int64_t kDefaultDecodedCacheBytes = int64_t{256} << 20;

struct MediaSettings {
  IndexSettings index;  // by default: no cache, progress shown
  int64_t decoded_cache_bytes = kDefaultDecodedCacheBytes;
};

}  // namespace frameserve
