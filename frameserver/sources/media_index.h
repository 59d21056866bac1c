// Indexing a media file for MediaSource, with a cache of indexes so a second open of a file skips the
// pass over all of it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "frameserver/sources/ffms_call.h"

namespace frameserve {

struct IndexSettings {
  // Where indexes are kept, one file per media file; none: every open indexes anew.
  std::optional<std::filesystem::path> cache;
  // A progress line on stderr while a long file is indexed, when stderr is a terminal.
  bool progress = true;
};

// Process-wide, set by the tool once before any script runs. Until then: no cache, progress shown.
void SetIndexSettings(IndexSettings settings);

// $XDG_CACHE_HOME/frameserve (an absolute XDG_CACHE_HOME only), else $HOME/.cache/frameserve; none when
// neither is set.
std::optional<std::filesystem::path> DefaultIndexCache();

// The index of every video track of the file: from the cache when it holds one made by this
// FFMS2 from the file as it is now (same absolute path, size and modification time), else made anew
// and put in the cache. A cache file that is stale, cut short or not ours is never trusted, and a cache
// that cannot be written costs only the time. Nothing is written beside the media. Throws MediaError
// naming the path.
FfmsHandle<FFMS_Index> IndexMedia(const std::string& path);

}  // namespace frameserve
