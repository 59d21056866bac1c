// The frameserver's own filters, which work on any clip: moving the sound against the picture and
// cutting frames, the corrections a sync measurement calls for.
#pragma once

#include "frameserver/env/script_environment.h"

namespace frameserve {

// Registers DelayAudio and Trim with env.
void RegisterFilters(ScriptEnvironment& env);

}  // namespace frameserve
