#include "frameserver/sources/ffms_call.h"

#include <algorithm>
#include <mutex>

namespace frameserve {

void InitFfms() {
  static std::once_flag once;
  std::call_once(once, [] { FFMS_Init(0, 0); });
}

std::string FfmsErrorText::Line() const {
  std::string line(text_);
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.empty() ? "unknown error" : line;
}

FfmsHandle<FFMS_Index> IndexAudio(const std::string& path, int track) {
  InitFfms();
  FfmsHandle<FFMS_Indexer> indexer(CallFfms(
      "cannot open '" + path + "'", [&](FFMS_ErrorInfo* e) { return FFMS_CreateIndexer(path.c_str(), e); },
      "not a media file, or a damaged one"));
  FFMS_TrackTypeIndexSettings(indexer.get(), FFMS_TYPE_VIDEO, 0, 0);
  FFMS_TrackIndexSettings(indexer.get(), track, 1, 0);
  // A damaged packet ends the track where it stands rather than refusing the whole file; DoIndexing2
  // destroys the indexer whatever happens.
  return FfmsHandle<FFMS_Index>(CallFfms("cannot index '" + path + "'", [&](FFMS_ErrorInfo* e) {
    return FFMS_DoIndexing2(indexer.release(), FFMS_IEH_STOP_TRACK, e);
  }));
}

}  // namespace frameserve
