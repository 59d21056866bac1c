// The clip being previewed and the answers the page asks of it. Used on the render worker only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "frameserver/env/script_environment.h"
#include "frameserver/pictures/rgb_converter.h"
#include "frameserver/preview/picture_cache.h"
#include "frameserver/preview/reply.h"
#include "host/plugin_interface.h"

namespace frameserve {

// What the preview needs of the tool: its script, and its way of describing clips.
struct PreviewScript {
  ScriptEnvironment* env = nullptr;  // the script runs in it and frames are asked in it
  std::function<HostClip()> load;    // runs the script afresh, its file read again; throws
  std::function<std::string(const VideoInfo&, const ClipProperties&)> info_text;  // as `info` prints it
  std::function<std::string(const VideoInfo&, const ClipProperties&)> info_json;  // as `info --json` does
  std::string file;  // the script's file as given, "" for a script given as text: nothing to read again
};

// A frame in RGB24, or the reply that says why there is none.
struct Picture {
  int frame = 0;
  AvPtr<AVFrame> rgb;  // its own reference to the buffers, which the converter no longer writes
  std::optional<Reply> refusal;
};

// The picture as a JPEG or PNG, the header X-Frame telling which frame it is. Asks nothing of the clip,
// so it runs beside the worker, which goes on to the next frame.
Reply EncodePicture(const Picture& picture, ImageFormat format);

// The most audio one sound or peaks request covers: a minute of samples, whatever was asked.
inline constexpr int kMaxSoundSeconds = 60;
// The most columns of peaks one request returns: wider than any screen.
inline constexpr int kMaxPeakColumns = 8192;

class PreviewSession {
 public:
  // Runs the script once; its failure is the caller's (the tool refuses to start on a broken script).
  explicit PreviewSession(PreviewScript script);

  // {"info": <as info --json> or null, "text": <as info prints it>, "error": <one line> or null,
  //  "file": <the script's file> or null}
  Reply Info();
  // Runs the script again; on failure the clip is gone until a later reload succeeds. Replies as Info.
  Reply Reload();
  // The frame, clamped to the clip, converted exactly (for PNG) or quickly (for JPEG), at the clip's
  // size or, for a quick one, scaled down to fit width x height (0: no bound).
  Picture Frame(int64_t frame, Precision precision, int width = 0, int height = 0);
  // WAV of count frames' audio from frame first on, count at least 1 and the audio at most
  // kMaxSoundSeconds; audio outside the clip is silence, so a window around frame 0 keeps its shape.
  Reply Sound(int64_t first, int64_t count);
  // The same window's peaks in columns (1 to kMaxPeakColumns), as PeaksJson.
  Reply PeaksOf(int64_t first, int64_t count, int64_t columns);

 private:
  struct Window {
    int64_t first_frame;
    int64_t start;    // first sample
    int64_t samples;
  };
  void Load();
  std::optional<Reply> Unavailable(bool has_it, const char* what) const;
  std::optional<Reply> NoAudio() const;
  // The samples of count frames from first, bounded as Sound says, read into out.
  Window ReadWindow(int64_t first, int64_t count, std::string& out, size_t offset);

  PreviewScript script_;
  HostClip clip_;  // null while the script is broken
  std::optional<RgbConverter> exact_;
  std::optional<RgbConverter> quick_;
  std::string error_;  // the broken script's line
};

}  // namespace frameserve
