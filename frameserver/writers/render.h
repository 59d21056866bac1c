// Rendering a clip to a file, the format chosen by the output's extension.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "frameserver/env/errors.h"
#include "frameserver/env/script_environment.h"
#include "host/plugin_interface.h"

namespace frameserve {

// How far a render has come. Frames count the video written; an output without video counts none, and
// its progress is in samples.
struct RenderProgress {
  int frames_done = 0;
  int frames_total = 0;
  int64_t samples_done = 0;
  int64_t samples_total = 0;
};

struct RenderOptions {
  std::optional<int> start;  // first frame (for .wav: first frame's audio); default 0
  std::optional<int> count;  // frames; default: to the end of the clip
  std::string vcodec;        // .mkv only; empty: lossless default
  std::string acodec;
  bool quiet = false;        // .mkv: encoders that print banners of their own are told not to
  // Called after each frame and each block of audio written.
  std::function<void(const RenderProgress&)> progress;
};

// A range of frames or samples the clip or the output cannot take. what() says it in frames and
// samples; a caller with its own words for start and count (the command line's flags) uses kind.
class RangeError : public Error {
 public:
  enum class Kind {
    kNoFrames,       // a start or count for a clip without frames
    kNoFrameRate,    // a start or count for audio of a clip without a frame rate
    kBeforeFirst,    // value: the start
    kPastLast,       // value: the start, limit: the last frame
    kEmpty,          // value: the count
    kNotOneFrame,    // .png: value: the count
    kTooLongForWav,  // value: the samples, limit: the most a .wav holds
  };
  RangeError(Kind kind, int64_t value = 0, int64_t limit = 0);

  Kind kind;
  int64_t value;
  int64_t limit;
};

// Writes clip to out: .y4m (or "-" for Y4M on standard output), .wav, .png, .mkv. The file appears only
// when complete: a failed render leaves no partial file and an existing one untouched. Throws Error.
void Render(const HostClip& clip, ScriptEnvironment& env, const std::filesystem::path& out, const RenderOptions& options);

}  // namespace frameserve
