// The one loop of every render: it pulls the clip's frames and audio in order and hands them to a sink
// that turns them into a format.
#pragma once

#include <cstdint>
#include <functional>

#include "frameserver/writers/render.h"
#include "host/plugin_interface.h"

namespace frameserve {

struct FrameRange {
  int start = 0;
  int count = 0;
};

struct SampleRange {
  int64_t start = 0;
  int64_t count = 0;
};

// Where a render's frames and audio go. Frames come in order, each followed by the audio up to the next
// frame's start, then the audio past the last frame; Finish ends the output.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Frame(const PVideoFrame&) {}
  // count samples of all channels in the clip's own sample type and layout.
  virtual void Audio(const uint8_t* /*samples*/, int64_t /*count*/) {}
  virtual void Finish() {}
};

// Pulls frames (none when count is 0) and samples (none when count is 0) of clip into sink, telling
// progress after each frame and each block of audio (about a second) as it goes.
void RunRenderLoop(IClip& clip, IScriptEnvironment& env, Sink& sink, FrameRange frames, SampleRange samples,
                   const std::function<void(const RenderProgress&)>& progress);

}  // namespace frameserve
