// Trim(clip, first, last): frames first to last, both included, with the sound that goes with them,
// cut to the sample: from the first sample of frame first to the first sample of frame last + 1, as
// `render --start --count` cuts it. last 0 means to the end (sound past the last frame included), and
// a negative last is a count of frames.
#include <algorithm>
#include <string>
#include <utility>

#include "frameserver/env/errors.h"
#include "frameserver/filters/filter_functions.h"
#include "host/audio_math.h"
#include "host/audio_span.h"

namespace frameserve {
namespace {

class Trim final : public GenericVideoFilter {
 public:
  // frames of the child from first on; the audio from its sample audio_first, audio_count of them.
  Trim(PClip child, int first, int frames, int64_t audio_first, int64_t audio_count)
      : GenericVideoFilter(std::move(child)), first_(first), audio_first_(audio_first) {
    vi.num_frames = frames;
    vi.num_audio_samples = audio_count;
  }

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(Source(n), env); }
  bool GetParity(int n) override { return child->GetParity(Source(n)); }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
    ServeAudio(buf, start, count, 0, vi.num_audio_samples, vi, [&](uint8_t* out, int64_t from, int64_t n) {
      child->GetAudio(out, audio_first_ + from, n, env);
    });
  }

 private:
  // A frame number past either end gives the first or last frame, as the sources do.
  int Source(int n) const { return first_ + std::clamp(n, 0, vi.num_frames - 1); }

  int first_;
  int64_t audio_first_;
};

[[noreturn]] void Fail(const std::string& what) { throw ScriptError("Trim: " + what); }

std::string Frame(int64_t n) { return "frame " + std::to_string(n); }

}  // namespace

AVSValue CreateTrim(AVSValue args, void*, IScriptEnvironment*) {
  PClip clip = args[0].AsClip();
  const VideoInfo& vi = clip->GetVideoInfo();
  if (!vi.HasVideo() || vi.num_frames < 1 || vi.fps_numerator == 0) Fail("the clip has no frames");
  const int64_t first = args[1].AsInt(0), last = args[2].AsInt(0);
  const int64_t final_frame = vi.num_frames - 1;
  const std::string past_end = " is past the clip's last " + Frame(final_frame);
  if (first < 0) Fail("first " + Frame(first) + " is before the clip's first frame 0");
  if (first > final_frame) Fail("first " + Frame(first) + past_end);
  int64_t end;  // the frame after the last
  if (last == 0) {
    end = vi.num_frames;
  } else if (last > 0) {
    if (last < first) Fail("last " + Frame(last) + " is before first " + Frame(first));
    if (last > final_frame) Fail("last " + Frame(last) + past_end);
    end = last + 1;
  } else {
    end = first - last;
    if (end - 1 > final_frame)
      Fail(std::to_string(-last) + " frames from " + Frame(first) + " go past the clip's last " + Frame(final_frame));
  }
  int64_t audio_first = 0, audio_count = 0;
  if (vi.HasAudio()) {
    audio_first = std::min(FrameStartSample(vi, first), vi.num_audio_samples);
    const int64_t audio_end = end == vi.num_frames ? vi.num_audio_samples
                                                   : std::min(FrameStartSample(vi, end), vi.num_audio_samples);
    audio_count = audio_end - audio_first;
  }
  return new Trim(std::move(clip), static_cast<int>(first), static_cast<int>(end - first), audio_first, audio_count);
}

}  // namespace frameserve
