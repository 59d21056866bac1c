// What the tool sets once for its whole process, before any work.
#pragma once

namespace frameserve {

// Write errors as errors rather than signals; FFmpeg's own messages silenced (failures reach the user
// as one line of ours); SIGINT, SIGTERM and SIGHUP end the process at once, removing the temporary
// files registered for it (RemovedOnInterrupt), with the line "frameserve: interrupted" and the
// status 128 + the signal's number. Call it before any thread is started.
void SetUpProcess();

}  // namespace frameserve
