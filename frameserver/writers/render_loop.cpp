#include "frameserver/writers/render_loop.h"

#include <algorithm>
#include <vector>

#include "host/audio_math.h"

namespace frameserve {

void RunRenderLoop(IClip& clip, IScriptEnvironment& env, Sink& sink, FrameRange frames, SampleRange samples,
                   const std::function<void(const RenderProgress&)>& progress) {
  const VideoInfo& vi = clip.GetVideoInfo();
  RenderProgress done{0, frames.count, 0, samples.count};
  const auto report = [&] {
    if (progress) progress(done);
  };
  // About a second per request: few calls into the clip, a buffer of a few hundred kilobytes.
  const int64_t frame_bytes = int64_t{SampleWidth(vi.sample_type)} * std::max(vi.nchannels, 0);
  const int64_t block = std::clamp<int64_t>(vi.audio_samples_per_second, 1, int64_t{1} << 20);
  std::vector<uint8_t> buffer;
  if (samples.count > 0) buffer.resize(static_cast<size_t>(std::min(block, samples.count) * frame_bytes));
  const int64_t audio_end = samples.start + samples.count;
  // Audio between frames is told with its frame; audio past them, block by block.
  const auto audio_until = [&](int64_t end, bool tell) {
    for (int64_t position = samples.start + done.samples_done; position < end;) {
      const int64_t n = std::min(block, end - position);
      clip.GetAudio(buffer.data(), position, n, &env);
      sink.Audio(buffer.data(), n);
      position += n;
      done.samples_done += n;
      if (tell) report();
    }
  };

  while (done.frames_done < frames.count) {
    const int n = frames.start + done.frames_done;
    sink.Frame(clip.GetFrame(n, &env));  // the frame goes back to the pool before the next is made
    ++done.frames_done;
    if (samples.count > 0) audio_until(std::min(FrameStartSample(vi, int64_t{n} + 1), audio_end), false);
    report();
  }
  audio_until(audio_end, true);
  sink.Finish();
}

}  // namespace frameserve
