// The threads that run a script's work: its value made, and its frames and sound asked. Each of those
// goes down the chain of filters one call inside the other, as deep as kMaxChainDepth, so none of them
// runs on a stack of whatever size the process's limit gives a thread.
#pragma once

#include <pthread.h>

#include <functional>

namespace frameserve {

class ScriptThread {
 public:
  // Starts work on a thread whose stack holds the deepest chain a script may build, with the calling
  // thread's blocked signals; work must not throw. Throws Error when no such thread can be made.
  explicit ScriptThread(std::function<void()> work);
  ~ScriptThread();  // waits for work to end
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;

 private:
  std::function<void()> work_;
  pthread_t thread_{};
};

}  // namespace frameserve
