// The packet index of a media file, kept between runs in a cache directory of the user's, one file per
// media file, so that a second open of a long file skips the pass over it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "frameserver/sources/packet_index.h"

namespace frameserve {

class MediaFile;

struct IndexSettings {
  // Where indexes are kept; none: every open indexes anew.
  std::optional<std::filesystem::path> cache;
  // A progress line on stderr while a long file is indexed, when stderr is a terminal.
  bool progress = true;
};

// $XDG_CACHE_HOME/frameserve (an absolute XDG_CACHE_HOME only), else $HOME/.cache/frameserve; none when
// neither is set.
std::optional<std::filesystem::path> DefaultIndexCache();

// Where the index of one media file is kept: an entry made by this libavformat from the file as it is
// now (the same absolute path, device, inode, size, modification and change time). Only a regular file
// of a plausible size is read from the cache, never through a link; anything else at its name is
// replaced when it can be, and a cache that cannot be written costs only the time. Nothing is written
// beside the media.
class IndexCache {
 public:
  // An entry nowhere when settings say no cache.
  IndexCache(const MediaFile& file, const IndexSettings& settings);

  // The index kept for the file; nullopt when there is none, or none whole and current.
  std::optional<PacketIndex> Read() const;
  // Keeps index as the file's, in place of what was kept.
  void Write(const PacketIndex& index) const;

 private:
  std::optional<std::filesystem::path> file_;  // the entry's file in the cache
  std::string key_;
  int64_t limit_ = 0;  // the largest entry worth reading
};

// The packet index of file, made by a pass over it (IndexPackets), with a progress line as settings say.
PacketIndex MakeIndex(MediaFile& file, const IndexSettings& settings);

}  // namespace frameserve
