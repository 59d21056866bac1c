// What the tool sets once for its whole process, before any work.
#pragma once

namespace frameserve {

// Write errors as errors rather than signals, FFmpeg's own messages silenced (failures reach the user
// as one line of ours).
void SetUpProcess();

}  // namespace frameserve
