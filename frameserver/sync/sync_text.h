// What `frameserve sync` prints about a measurement, and the preview's answer for one event.
#pragma once

#include <string>

#include "frameserver/sync/sync_report.h"

namespace frameserve {

// {"events": [{"frame": N, "picture_time": S, "sound_time": S, "offset_ms": X, "offset_frames": F}, ...],
//  "median_offset_ms": X, "worst_offset_ms": X, "drift_ms_per_minute": D} on one line, ended by a
// newline; a summary that cannot be had (no events, or one picture time only for the drift) is null.
std::string SyncJson(const SyncReport& report);

// One event's object as SyncJson writes it, or null.
std::string EventJson(const SyncEvent* event);

// A line per event, then the summary, for a person; or why there is nothing to say.
std::string SyncText(const SyncReport& report);

}  // namespace frameserve
