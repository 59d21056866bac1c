#include "frameserver/sources/index_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/crc.h>
}

#include "frameserver/files/interrupt_cleanup.h"
#include "frameserver/files/write_fully.h"
#include "frameserver/sources/index_format.h"
#include "frameserver/sources/media_file.h"

namespace frameserve {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A temporary file this many seconds old at our temporary name was left by a run that died.
constexpr time_t kStaleSeconds = 60;

// One updating line on stderr, shown only once indexing has taken a second: short files stay quiet.
class IndexProgress {
 public:
  IndexProgress(const std::string& path, bool wanted) : path_(path), enabled_(wanted && isatty(STDERR_FILENO) == 1) {}
  IndexProgress(const IndexProgress&) = delete;
  IndexProgress& operator=(const IndexProgress&) = delete;
  ~IndexProgress() {
    if (shown_percent_ >= 0) std::fputs("\r\033[K", stderr);  // clear the line, success or not
  }

  void Show(int64_t current, int64_t total) {
    if (!enabled_ || total <= 0 || Clock::now() - start_ < std::chrono::seconds(1)) return;
    const int percent = static_cast<int>(100 * std::min(current, total) / total);
    if (percent == shown_percent_) return;
    shown_percent_ = percent;
    std::fprintf(stderr, "\rMediaSource: indexing '%s': %d%%", path_.c_str(), percent);
    std::fflush(stderr);
  }

 private:
  const std::string& path_;
  const bool enabled_;
  const Clock::time_point start_ = Clock::now();
  int shown_percent_ = -1;
};

int64_t Nanoseconds(const struct timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// What makes a cached index this file's: our own format, the libavformat that read the packets, and the
// file as it is. Written as the cache file's first lines and compared whole, so any difference is a
// miss. The inode and change time catch a file rewritten in place with its size and modification time
// put back.
std::string CacheKey(const fs::path& absolute, const struct stat& st) {
  const std::string name = absolute.string();
  return "frameserve index 3\nlibavformat " + std::to_string(avformat_version()) + "\nsize " +
         std::to_string(st.st_size) + "\nmtime " + std::to_string(Nanoseconds(st.st_mtim)) + "\nctime " +
         std::to_string(Nanoseconds(st.st_ctim)) + "\ninode " + std::to_string(st.st_dev) + ":" +
         std::to_string(st.st_ino) + "\npath " + std::to_string(name.size()) + "\n" + name + "\n";
}

uint32_t Crc(const uint8_t* data, size_t size) { return av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0, data, size); }

// The file's name in the cache: a hash of its path (the key inside tells paths that share a hash apart).
fs::path CacheFile(const fs::path& cache, const fs::path& absolute) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const unsigned char c : absolute.string()) hash = (hash ^ c) * 1099511628211u;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.index", static_cast<unsigned long long>(hash));
  return cache / name;
}

// The largest cache file worth reading for a media file of media_bytes: a packet takes 41 bytes of the
// index, and no container spends less than 8 bytes of the file on a packet.
int64_t PlausibleCacheBytes(int64_t media_bytes) {
  return std::min<int64_t>(65536 + media_bytes / 8 * 56 + 56 * 1024, int64_t{1} << 30);
}

// The bytes of a regular file at name, read without following a link and without waiting on a FIFO or
// a device; nullopt for anything else, or a file larger than limit.
std::optional<std::string> ReadRegularFile(const fs::path& name, int64_t limit) {
  const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat st = {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
    bytes.emplace(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    if (done != bytes->size()) bytes.reset();
  }
  close(fd);
  return bytes;
}

// The cached index when the cache file holds one for key, whole: the key, then "payload <bytes> <crc>",
// then the index. Anything else is a miss.
std::optional<PacketIndex> ReadCached(const fs::path& file, const std::string& key, int64_t limit) {
  const std::optional<std::string> bytes = ReadRegularFile(file, limit);
  if (!bytes || !bytes->starts_with(key)) return std::nullopt;
  const size_t line_end = bytes->find('\n', key.size());
  if (line_end == std::string::npos) return std::nullopt;
  unsigned long long size = 0;
  unsigned crc = 0;
  if (std::sscanf(bytes->c_str() + key.size(), "payload %llu %x\n", &size, &crc) != 2) return std::nullopt;
  const auto* payload = reinterpret_cast<const uint8_t*>(bytes->data()) + line_end + 1;
  if (size != bytes->size() - line_end - 1 || Crc(payload, size) != crc) return std::nullopt;
  return DecodeIndex(std::string_view(reinterpret_cast<const char*>(payload), size));
}

// Creates our temporary file at name, never through a link or over anything already there. What a run
// that died left at the name is removed (unlink removes a link itself, never what it points to); a
// fresh regular file there is another run's, which is left to finish.
int CreateTemporary(const fs::path& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat st = {};
    if (lstat(name.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) && time(nullptr) - st.st_mtim.tv_sec < kStaleSeconds) return -1;
    if (S_ISDIR(st.st_mode) ? rmdir(name.c_str()) != 0 : unlink(name.c_str()) != 0) return -1;
  }
  return -1;
}

// Puts the index in the cache through a temporary file renamed over the old one, so a reader sees the
// old file or the new one whole. Any failure leaves the cache as it was, less what could not be read.
void WriteCached(const fs::path& file, const std::string& key, const PacketIndex& index) {
  const std::string payload = EncodeIndex(index);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
  const std::string head = key + "payload " + std::to_string(payload.size()) + " " + crc + "\n";
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  const fs::path temporary = file.string() + ".tmp";
  int fd = -1;
  const RemovedOnInterrupt cleanup(temporary, [&] {
    fd = CreateTemporary(temporary);
    return fd >= 0;
  });
  if (fd < 0) return;
  bool written = WriteFully(fd, head.data(), head.size()) == 0 && WriteFully(fd, payload.data(), payload.size()) == 0;
  if (close(fd) != 0) written = false;
  if (written && std::rename(temporary.c_str(), file.c_str()) == 0) return;
  // rename replaces a file, a link or a FIFO at the name, but not a directory: an empty one goes first.
  if (written && errno == EISDIR && rmdir(file.c_str()) == 0 && std::rename(temporary.c_str(), file.c_str()) == 0)
    return;
  unlink(temporary.c_str());
}

}  // namespace

std::optional<fs::path> DefaultIndexCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "frameserve";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".cache" / "frameserve";
  return std::nullopt;
}

PacketIndex MakeIndex(MediaFile& file, const IndexSettings& settings) {
  IndexProgress progress(file.Path(), settings.progress);
  return IndexPackets(file, [&](int64_t done, int64_t total) { progress.Show(done, total); });
}

IndexCache::IndexCache(const MediaFile& file, const IndexSettings& settings) {
  if (!settings.cache) return;
  std::error_code error;
  const fs::path absolute = fs::absolute(file.Path(), error).lexically_normal();
  if (error) return;
  file_ = CacheFile(*settings.cache, absolute);
  key_ = CacheKey(absolute, file.Status());
  limit_ = PlausibleCacheBytes(file.Status().st_size);
}

std::optional<PacketIndex> IndexCache::Read() const {
  return file_ ? ReadCached(*file_, key_, limit_) : std::nullopt;
}

void IndexCache::Write(const PacketIndex& index) const {
  if (file_) WriteCached(*file_, key_, index);
}

}  // namespace frameserve
