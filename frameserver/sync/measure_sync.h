// Measuring a clip's sync: its frames and sound read straight through, flashes and beeps found and
// paired.
#pragma once

#include <functional>
#include <optional>

#include "frameserver/sync/sync_report.h"
#include "frameserver/writers/render.h"
#include "host/plugin_interface.h"

namespace frameserve {

struct SyncWindow {
  int first = 0;  // frame
  int count = 0;  // frames
};

// Measures the frames of window (the whole clip when there is none: its sound past the last frame
// too) and the sound that goes with them, telling progress after each frame as a render does. Throws
// Error for a clip without picture or without sound, which has nothing to measure one against.
SyncReport MeasureSync(IClip& clip, IScriptEnvironment& env, std::optional<SyncWindow> window,
                       const std::function<void(const RenderProgress&)>& progress = nullptr);

}  // namespace frameserve
