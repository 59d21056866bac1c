// The floor under any render of a media file: FFMS2 alone decoding every frame of its first video
// track, as MediaSource asks for them, with nothing copied, drawn or written. compare.sh runs it beside
// the renders, so their distance from it is what frameserve itself costs.
//
//   ffms2_decode FILE INDEX_FILE      (the index is made and kept in INDEX_FILE on the first run)
#include <ffms.h>

#include <cstdio>
#include <memory>

namespace {

struct IndexDeleter {
  void operator()(FFMS_Index* index) const { FFMS_DestroyIndex(index); }
};
struct SourceDeleter {
  void operator()(FFMS_VideoSource* source) const { FFMS_DestroyVideoSource(source); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ffms2_decode FILE INDEX_FILE\n");
    return 2;
  }
  FFMS_Init(0, 0);
  char message[1024] = "";
  FFMS_ErrorInfo error{FFMS_ERROR_SUCCESS, FFMS_ERROR_SUCCESS, sizeof message, message};
  std::unique_ptr<FFMS_Index, IndexDeleter> index(FFMS_ReadIndex(argv[2], &error));
  if (!index) {
    FFMS_Indexer* indexer = FFMS_CreateIndexer(argv[1], &error);
    if (indexer) index.reset(FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, &error));
    if (index) FFMS_WriteIndex(argv[2], index.get(), &error);
  }
  const int track = index ? FFMS_GetFirstTrackOfType(index.get(), FFMS_TYPE_VIDEO, &error) : -1;
  // The settings MediaSource uses: FFMS2's own number of threads, frame-exact seeking.
  std::unique_ptr<FFMS_VideoSource, SourceDeleter> source(
      track < 0 ? nullptr : FFMS_CreateVideoSource(argv[1], track, index.get(), 0, FFMS_SEEK_NORMAL, &error));
  if (!source) {
    std::fprintf(stderr, "ffms2_decode: %s\n", message);
    return 1;
  }
  const int frames = FFMS_GetVideoProperties(source.get())->NumFrames;
  for (int n = 0; n < frames; ++n) {
    if (!FFMS_GetFrame(source.get(), n, &error)) {
      std::fprintf(stderr, "ffms2_decode: frame %d: %s\n", n, message);
      return 1;
    }
  }
  std::printf("%d frames\n", frames);
  return 0;
}
