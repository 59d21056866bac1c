// What the tool sets once for its whole process, before any work.
#pragma once

#include <functional>

#include "frameserver/cli/progress.h"

namespace frameserve {

// Write errors as errors rather than signals; FFmpeg's own messages silenced (failures reach the user
// as one line of ours); SIGINT, SIGTERM and SIGHUP end the process at once, removing the temporary
// files registered for it (RemovedOnInterrupt), with the line "frameserve: interrupted" and the
// status 128 + the signal's number. Call it before any thread is started.
void SetUpProcess();

// From now on the first of those signals calls stop, on a thread of its own, in place of ending the
// process: for a command that ends cleanly when told to, as preview does. A second signal ends the
// process as above. StopOnInterrupt(nullptr) returns to ending at once, after a stop under way has
// returned.
void StopOnInterrupt(std::function<void()> stop);

// Runs work on a thread whose stack holds the deepest chain of filters a script may build (a frame is
// asked down the chain one call inside the other), whatever limit the main thread's stack has, and
// returns what it returns; work must not throw. On the current thread when no such thread can be made.
// After SetUpProcess, so the thread takes its blocked signals.
int OnLargeStack(const std::function<int()>& work);

// The progress line on screen, which the interrupt's message ends before it starts its own; null when
// there is none. The line must stay alive until this is called again with null.
void ProgressOnInterrupt(const ProgressLine* line);

}  // namespace frameserve
