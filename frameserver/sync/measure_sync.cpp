/*
 * Renders a clip, or a window of its frames and the sound under them, into a sink that keeps each
 * frame's mean luma and passes the sound to a beep finder. Once the render loop returns, the lumas
 * become flash frames in clip numbering, and these are paired with the beep onsets by PairEvents.
 * CheckMeasurable must run first because the window's clamps need at least one frame.
 */
#include "frameserver/sync/measure_sync.h"

#include <algorithm>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/sync/beep_finder.h"
#include "frameserver/sync/flash_finder.h"
#include "frameserver/writers/render_loop.h"
#include "host/audio_math.h"

namespace frameserve {
namespace {

class SyncSink final : public Sink {
 public:
  SyncSink(const VideoInfo& vi, int first_frame, int64_t first_sample)
      : luma_(vi), beeps_(vi, first_sample), first_frame_(first_frame) {}

  // One luma per frame, in render order; FindFlashes depends on that order, and its indices count
  // from the window's first frame.
  void Frame(const PVideoFrame& frame) override { lumas_.push_back(luma_(*frame.get())); }
  void Audio(const uint8_t* samples, int64_t count) override { beeps_.Add(samples, count); }
  void Finish() override { beeps_.Finish(); }

  std::vector<int> Flashes() const {
    std::vector<int> frames = FindFlashes(lumas_);
    // Shifts window indices to clip frames, e.g. a flash at index 3 of a window starting at frame
    // 100 becomes frame 103.
    for (int& n : frames) n += first_frame_;
    return frames;
  }
  const std::vector<int64_t>& Beeps() const { return beeps_.Onsets(); }

 private:
  LumaMeter luma_;
  BeepFinder beeps_;
  int first_frame_;
  std::vector<double> lumas_;
};

void CheckMeasurable(const VideoInfo& vi) {
  const bool picture = vi.HasVideo() && vi.num_frames > 0 && vi.fps_numerator > 0;
  const bool sound = vi.HasAudio() && vi.audio_samples_per_second > 0 && vi.nchannels > 0;
  if (!picture && !sound) throw Error("the clip has neither picture nor sound to measure sync in");
  if (!picture) throw Error("the clip has no picture to measure its sound against");
  if (!sound) throw Error("the clip has no sound to measure against its picture");
}

}  // namespace

SyncReport MeasureSync(IClip& clip, IScriptEnvironment& env, std::optional<SyncWindow> window,
                       const std::function<void(const RenderProgress&)>& progress) {
  const VideoInfo& vi = clip.GetVideoInfo();
  CheckMeasurable(vi);
  FrameRange frames{0, vi.num_frames};
  SampleRange samples{0, vi.num_audio_samples};
  if (window) {
    // Keeps at least one frame inside the clip, e.g. first 500 of a 300-frame clip becomes 299
    // with count 1.
    frames.start = std::clamp(window->first, 0, vi.num_frames - 1);
    frames.count = std::clamp(window->count, 1, vi.num_frames - frames.start);
    // The sound runs from the first frame's start sample to the start of the frame after the
    // window, both cut at the clip's sound length, so the count can be 0.
    const int64_t first = std::min(FrameStartSample(vi, frames.start), vi.num_audio_samples);
    const int64_t end = std::min(FrameStartSample(vi, int64_t{frames.start} + frames.count), vi.num_audio_samples);
    samples = {first, end - first};
  }
  SyncSink sink(vi, frames.start, samples.start);
  RunRenderLoop(clip, env, sink, frames, samples, progress);
  return PairEvents(vi, sink.Flashes(), sink.Beeps());
}

}  // namespace frameserve
