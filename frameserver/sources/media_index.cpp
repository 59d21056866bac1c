#include "frameserver/sources/media_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libavutil/crc.h>
}

#include "frameserver/files/interrupt_cleanup.h"
#include "frameserver/files/write_fully.h"

namespace frameserve {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

IndexSettings settings;

// One updating line on stderr, shown only once indexing has taken a second: short files stay quiet.
class IndexProgress {
 public:
  IndexProgress(const std::string& path, bool wanted) : path_(path), enabled_(wanted && isatty(STDERR_FILENO) == 1) {}
  IndexProgress(const IndexProgress&) = delete;
  IndexProgress& operator=(const IndexProgress&) = delete;
  ~IndexProgress() {
    if (shown_percent_ >= 0) std::fputs("\r\033[K", stderr);  // clear the line, success or not
  }

  static int FFMS_CC Update(int64_t current, int64_t total, void* self) {
    static_cast<IndexProgress*>(self)->Show(current, total);
    return 0;  // never cancel
  }

 private:
  void Show(int64_t current, int64_t total) {
    if (!enabled_ || total <= 0 || Clock::now() - start_ < std::chrono::seconds(1)) return;
    const int percent = static_cast<int>(100 * std::min(current, total) / total);
    if (percent == shown_percent_) return;
    shown_percent_ = percent;
    std::fprintf(stderr, "\rMediaSource: indexing '%s': %d%%", path_.c_str(), percent);
    std::fflush(stderr);
  }

  const std::string& path_;
  const bool enabled_;
  const Clock::time_point start_ = Clock::now();
  int shown_percent_ = -1;
};


// What makes a cached index this file's: our own format, the FFMS2 that wrote it, and the file as it is.
// Written as the cache file's first lines and compared whole, so any difference is a miss.
std::string CacheKey(const fs::path& absolute, const struct stat& st) {
  const int64_t mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  const std::string name = absolute.string();
  return "frameserve index 1\nffms2 " + std::to_string(FFMS_GetVersion()) + "\nsize " + std::to_string(st.st_size) +
         "\nmtime " + std::to_string(mtime_ns) + "\npath " + std::to_string(name.size()) + "\n" + name + "\n";
}

uint32_t Crc(const uint8_t* data, size_t size) {
  return av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0, data, size);
}

// The file's name in the cache: a hash of its path (the key inside tells paths that share a hash apart).
fs::path CacheFile(const fs::path& cache, const fs::path& absolute) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const unsigned char c : absolute.string()) hash = (hash ^ c) * 1099511628211u;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.ffindex", static_cast<unsigned long long>(hash));
  return cache / name;
}

// The cached index when the cache file holds one for key, whole: the key, then "payload <bytes> <crc>",
// then FFMS2's index. Anything else is a miss.
FfmsHandle<FFMS_Index> ReadCached(const fs::path& file, const std::string& key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!bytes.starts_with(key)) return nullptr;
  const size_t line_end = bytes.find('\n', key.size());
  if (line_end == std::string::npos) return nullptr;
  unsigned long long size = 0;
  unsigned crc = 0;
  if (std::sscanf(bytes.c_str() + key.size(), "payload %llu %x\n", &size, &crc) != 2) return nullptr;
  const auto* payload = reinterpret_cast<const uint8_t*>(bytes.data()) + line_end + 1;
  if (size != bytes.size() - line_end - 1 || Crc(payload, size) != crc) return nullptr;
  FfmsErrorText error;
  return FfmsHandle<FFMS_Index>(FFMS_ReadIndexFromBuffer(payload, size, error.Info()));
}

// Puts the index in the cache through a temporary file renamed over the old one, so a reader sees the
// old file or the new one whole. Any failure leaves the cache as it was.
void WriteCached(const fs::path& file, const std::string& key, FFMS_Index* index) {
  uint8_t* buffer = nullptr;
  size_t size = 0;
  FfmsErrorText error;
  if (FFMS_WriteIndexToBuffer(&buffer, &size, index, error.Info()) != 0) return;
  const std::string head = key + "payload " + std::to_string(size) + " " + [&] {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", Crc(buffer, size));
    return std::string(crc);
  }() + "\n";
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  const fs::path temporary = file.string() + "." + std::to_string(getpid()) + ".tmp";
  int fd = -1;
  const RemovedOnInterrupt cleanup(temporary, [&] {
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0;
  });
  bool written = fd >= 0 && WriteFully(fd, head.data(), head.size()) == 0 && WriteFully(fd, buffer, size) == 0;
  FFMS_FreeIndexBuffer(&buffer);
  if (fd >= 0 && close(fd) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) unlink(temporary.c_str());
}

FfmsHandle<FFMS_Index> MakeIndex(const std::string& path) {
  // The file can be read, so FFmpeg found no container it knows in it.
  FfmsHandle<FFMS_Indexer> indexer(CallFfms(
      "cannot open '" + path + "'", [&](FFMS_ErrorInfo* e) { return FFMS_CreateIndexer(path.c_str(), e); },
      "not a media file, or a damaged one"));
  IndexProgress progress(path, settings.progress);
  FFMS_SetProgressCallback(indexer.get(), IndexProgress::Update, &progress);
  // DoIndexing2 destroys the indexer whatever happens.
  return FfmsHandle<FFMS_Index>(CallFfms("cannot index '" + path + "'", [&](FFMS_ErrorInfo* e) {
    return FFMS_DoIndexing2(indexer.release(), FFMS_IEH_ABORT, e);
  }));
}

}  // namespace

void SetIndexSettings(IndexSettings new_settings) { settings = std::move(new_settings); }

std::optional<fs::path> DefaultIndexCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "frameserve";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".cache" / "frameserve";
  return std::nullopt;
}

FfmsHandle<FFMS_Index> IndexMedia(const std::string& path) {
  // FFMS2 says only "Can't open" whatever the reason: ask the system first for a missing or unreadable file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st = {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throw MediaError("MediaSource: cannot open '" + path + "': " + std::strerror(error));
  }
  close(fd);
  if (!settings.cache || !S_ISREG(st.st_mode)) return MakeIndex(path);
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error).lexically_normal();
  if (error) return MakeIndex(path);
  const std::string key = CacheKey(absolute, st);
  const fs::path file = CacheFile(*settings.cache, absolute);
  if (FfmsHandle<FFMS_Index> cached = ReadCached(file, key)) return cached;
  FfmsHandle<FFMS_Index> index = MakeIndex(path);
  WriteCached(file, key, index.get());
  return index;
}

}  // namespace frameserve
