// The packet index of a media file, kept between runs in a cache directory of the user's, one file per
// media file, so that a second open of a long file skips the pass over it.
#pragma once

#include <filesystem>
#include <optional>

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

// The packet index of file: from the cache when it holds one made by this libavformat from the file as
// it is now (the same absolute path, device, inode, size, modification and change time), else made
// anew and put in the cache. Only a regular file of a plausible size is read from the cache, never
// through a link; anything else at its name is indexed again and replaced when it can be, and a cache
// that cannot be written costs only the time. Nothing is written beside the media.
PacketIndex IndexMedia(MediaFile& file, const IndexSettings& settings);

}  // namespace frameserve
