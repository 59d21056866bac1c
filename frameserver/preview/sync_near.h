// The preview's measure of sync: the flashes and beeps of a few seconds around a frame, measured when
// the page asks, and the event nearest the frame.
#pragma once

#include <cstdint>
#include <string>

#include "host/plugin_interface.h"

namespace frameserve {

// Seconds measured on each side of the frame: enough for the events of a test signal at one a second,
// few enough to answer within a second or two at 1080p.
inline constexpr double kSyncWindowSeconds = 2.5;

// {"frame": N, "first": F, "last": L, "event": E}: the frames measured, first to last, around frame
// (clamped to the clip), and the event whose flash is nearest it as `sync --json` writes one, or null.
// The clip has pictures and sound; throws what reading it throws.
std::string NearestSyncJson(IClip& clip, IScriptEnvironment& env, int64_t frame);

}  // namespace frameserve
