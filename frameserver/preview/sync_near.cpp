/*
 * Measures sync over a few seconds around one frame and writes, as JSON, the frames it measured
 * and the event nearest that frame.
 */
#include "frameserver/preview/sync_near.h"

#include <algorithm>
#include <cmath>

#include "frameserver/sync/measure_sync.h"
#include "frameserver/sync/sync_text.h"

namespace frameserve {

std::string NearestSyncJson(IClip& clip, IScriptEnvironment& env, int64_t frame) {
  const VideoInfo& vi = clip.GetVideoInfo();
  const int n = static_cast<int>(std::clamp<int64_t>(frame, 0, vi.num_frames - 1));
  const double fps = static_cast<double>(vi.fps_numerator) / vi.fps_denominator;
  // Frames on each side, at least one: at 25 fps, 2.5 × 25 = 62.5 rounds to 63, so frame 100
  // measures 37 to 163 unless an end of the clip cuts the window.
  const int side = std::max(1, static_cast<int>(std::lround(kSyncWindowSeconds * fps)));
  const int first = std::max(0, n - side), last = std::min(vi.num_frames - 1, n + side);
  const SyncReport report = MeasureSync(clip, env, SyncWindow{first, last - first + 1});
  return "{\"frame\": " + std::to_string(n) + ", \"first\": " + std::to_string(first) + ", \"last\": " +
         std::to_string(last) + ", \"event\": " + EventJson(NearestEvent(report, n / fps)) + "}";
}

}  // namespace frameserve
