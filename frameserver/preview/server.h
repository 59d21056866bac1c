// The preview's HTTP server: the page, and the clip's frames, sound and properties for it, to the
// holder of the token only, on 127.0.0.1.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "frameserver/preview/session.h"

namespace frameserve {

class PreviewServer {
 public:
  // Runs the script (throws its error) and binds 127.0.0.1:port, port 0 for a free one (throws
  // IoError when it cannot).
  PreviewServer(PreviewScript script, int port);
  // Waits for the render worker's running job: call only when Finish said it is done.
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  // http://127.0.0.1:PORT/?token=TOKEN
  std::string Address() const;
  int Port() const;

  // Answers requests until Stop; call on one thread.
  void Serve();
  // Makes Serve return at once, whatever the render worker or a client is doing: requests waiting for
  // the worker are let go of, connections closed. Callable from any thread, before or while Serve runs.
  void Stop();
  // After Serve: waits up to limit for the render worker's running job. False when it is still running
  // (a script that never finishes opening): the server cannot then be destroyed, and the process is to
  // end without destroying it.
  bool Finish(std::chrono::milliseconds limit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace frameserve
