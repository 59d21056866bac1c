// The preview's HTTP server: the page, and the clip's frames, sound and properties for it, to the
// holder of the token only, on 127.0.0.1.
#pragma once

#include <memory>
#include <string>

#include "frameserver/preview/session.h"

namespace frameserve {

class PreviewServer {
 public:
  // Runs the script (throws its error) and binds 127.0.0.1:port, port 0 for a free one (throws
  // IoError when it cannot).
  PreviewServer(PreviewScript script, int port);
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  // http://127.0.0.1:PORT/?token=TOKEN
  std::string Address() const;
  int Port() const;

  // Answers requests until Stop; call on one thread.
  void Serve();
  // Makes Serve return; callable from any thread, before or while Serve runs.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace frameserve
