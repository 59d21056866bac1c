#include "frameserver/cli/app.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "frameserver/cli/clip_info.h"
#include "frameserver/cli/command_line.h"
#include "frameserver/cli/host.h"
#include "frameserver/cli/progress.h"
#include "frameserver/cli/process.h"
#include "frameserver/cli/version.h"
#include "frameserver/preview/server.h"
#include "frameserver/sources/index_cache.h"
#include "frameserver/sources/media_settings.h"
#include "frameserver/sync/measure_sync.h"
#include "frameserver/sync/sync_text.h"
#include "frameserver/writers/render.h"

namespace frameserve {
namespace {

void PrintToStdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  if (errno == EPIPE) throw ClosedPipe("the reader of standard output has gone");
  throw IoError(std::string("cannot write to standard output: ") + std::strerror(errno));
}

bool ShowProgress(ProgressMode mode) {
  return mode == ProgressMode::kOn || (mode == ProgressMode::kAuto && isatty(STDERR_FILENO));
}

// A render's range errors in the words of the flags that chose the range.
std::string InFlags(const RangeError& error) {
  const std::string value = std::to_string(error.value);
  switch (error.kind) {
    case RangeError::Kind::kNoFrames: return "--start and --count need a clip with frames";
    case RangeError::Kind::kNoFrameRate: return "--start and --count need a clip with a frame rate";
    case RangeError::Kind::kBeforeFirst: return "--start " + value + " is before the clip's first frame 0";
    case RangeError::Kind::kPastLast:
      return "--start " + value + " is past the clip's last frame " + std::to_string(error.limit);
    case RangeError::Kind::kEmpty: return "--count must be at least 1, got " + value;
    case RangeError::Kind::kNotOneFrame: return ".png holds one frame: choose it with --start, without --count";
    case RangeError::Kind::kTooLongForWav:
      return "the audio is too long for a .wav file (4 GiB at most): render it to .mkv or choose frames with "
             "--start/--count";
  }
  return error.what();
}

// The progress line counts frames; audio alone counts the frames its samples span, or seconds when the
// clip has no frames.
std::pair<int, int> ProgressFrames(const VideoInfo& vi, const RenderProgress& p) {
  if (p.frames_total > 0 || p.samples_total <= 0) return {p.frames_done, p.frames_total};
  const bool frames = vi.num_frames > 0 && vi.fps_numerator > 0;
  const double units_per_sample = (frames ? double(vi.fps_numerator) / vi.fps_denominator : 1.0) /
                                  vi.audio_samples_per_second;
  const double total = std::min(std::ceil(double(p.samples_total) * units_per_sample), double(INT32_MAX));
  return {static_cast<int>(total * double(p.samples_done) / double(p.samples_total)), static_cast<int>(total)};
}

// The progress line of a command that reads a clip through (render, sync) when it is shown; the
// interrupt's thread knows of it while it is on screen.
class ShownProgress {
 public:
  explicit ShownProgress(ProgressMode mode) {
    if (!ShowProgress(mode)) return;
    line_.emplace(stderr);
    ProgressOnInterrupt(&*line_);
  }
  ~ShownProgress() { End(); }
  ShownProgress(const ShownProgress&) = delete;
  ShownProgress& operator=(const ShownProgress&) = delete;

  bool Shown() const { return line_.has_value(); }
  void Update(int done, int total) { line_->Update(done, total); }
  // Ends the line, so what is printed next starts on a line of its own.
  void End() {
    ProgressOnInterrupt(nullptr);  // before the line goes
    line_.reset();
  }

 private:
  std::optional<ProgressLine> line_;
};

void RenderClip(const HostClip& clip, ScriptEnvironment& env, const Command& command) {
  RenderOptions options{command.start, command.count, command.vcodec, command.acodec,
                        command.progress == ProgressMode::kOff, nullptr};
  ShownProgress progress(command.progress);
  if (progress.Shown()) {
    options.progress = [&progress, &vi = clip.clip->GetVideoInfo()](const RenderProgress& p) {
      const auto [done, total] = ProgressFrames(vi, p);
      progress.Update(done, total);
    };
  }
  try {
    Render(clip, env, command.output, options);
  } catch (const RangeError& error) {
    throw Error(InFlags(error));
  }
}

// The whole clip, read as a render reads it, with the same progress line.
void MeasureClip(const HostClip& clip, ScriptEnvironment& env, const Command& command) {
  ShownProgress progress(command.progress);
  std::function<void(const RenderProgress&)> tell;
  if (progress.Shown()) tell = [&progress](const RenderProgress& p) { progress.Update(p.frames_done, p.frames_total); };
  const SyncReport report = MeasureSync(*clip.clip.get(), env, std::nullopt, tell);
  progress.End();
  PrintToStdout(command.json ? SyncJson(report) : SyncText(report));
}

// How long a stopped preview waits for the frame being rendered.
constexpr std::chrono::milliseconds kPreviewGrace{500};

// Serves until a stop signal, then ends cleanly: a preview has nothing to leave half-done.
void Preview(Host& host, const Command& command) {
  PreviewScript script{&host.Environment(), [&host, &command] { return host.ScriptClip(command); }, InfoText,
                       InfoJson, command.script_text ? std::string() : command.script_path};
  PreviewServer server(std::move(script), command.port);
  StopOnInterrupt([&server] { server.Stop(); });
  const struct Restore {
    ~Restore() { StopOnInterrupt(nullptr); }  // before the server goes
  } restore;
  PrintToStdout(server.Address() + "\n");
  server.Serve();
  // A script that never finishes opening (a MediaSource on a FIFO) holds the render worker: it is
  // abandoned, not waited for, and nothing it may still touch is destroyed under it.
  if (!server.Finish(kPreviewGrace)) {
    std::fflush(nullptr);
    _exit(0);
  }
}

// --no-index-cache, or FRAMESERVE_NO_INDEX_CACHE set to anything but "" or "0", turns the cache off.
bool UseIndexCache(const Command& command) {
  const char* off = std::getenv("FRAMESERVE_NO_INDEX_CACHE");
  return command.index_cache && !(off && *off && std::string_view(off) != "0");
}

// FRAMESERVE_DECODE_CACHE_MIB: MiB of decoded pictures MediaSource keeps for stepping back.
int64_t DecodedCacheBytes() {
  const char* text = std::getenv("FRAMESERVE_DECODE_CACHE_MIB");
  if (!text || !*text) return kDefaultDecodedCacheBytes;
  char* end = nullptr;
  const long long mib = std::strtoll(text, &end, 10);
  if (*end || mib < 0 || mib > (int64_t{1} << 30))
    throw Error("FRAMESERVE_DECODE_CACHE_MIB must be a number of MiB, got '" + std::string(text) + "'");
  return mib << 20;
}

}  // namespace

int RunTool(std::span<const std::string> args) {
  const Command command = ParseCommandLine(args);
  if (command.kind == Command::Kind::kHelp) {
    PrintToStdout(command.help);
    return 0;
  }
  const MediaSettings media{{UseIndexCache(command) ? DefaultIndexCache() : std::nullopt,
                             command.progress != ProgressMode::kOff},
                            DecodedCacheBytes()};
  Host host(ExecutableDirectory(), std::getenv("FRAMESERVE_PLUGIN_PATH"), media);
  if (command.kind == Command::Kind::kVersion) {
    PrintToStdout(VersionText(host.Plugins().Loaded()));
    return 0;
  }
  if (command.kind == Command::Kind::kPreview) {
    Preview(host, command);
    return 0;
  }
  const HostClip clip = host.ScriptClip(command);  // released before the host that made it
  if (command.kind == Command::Kind::kSync) {
    MeasureClip(clip, host.Environment(), command);
  } else if (command.kind == Command::Kind::kInfo) {
    const VideoInfo& vi = clip.clip->GetVideoInfo();
    PrintToStdout(command.json ? InfoJson(vi, clip.properties) : InfoText(vi, clip.properties));
  } else {
    RenderClip(clip, host.Environment(), command);
  }
  return 0;
}

}  // namespace frameserve
