#include "frameserver/preview/preview.h"

#include <pthread.h>

#include <csignal>
#include <thread>

#include "frameserver/preview/server.h"
#include "frameserver/writers/output_file.h"

namespace frameserve {

void RunPreview(PreviewScript script, int port, const std::function<void(const std::string&)>& print_address) {
  // Blocked before any thread starts, so every thread inherits the mask and the signals wait for
  // sigwait below rather than ending the process in the middle of a reply.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, signal);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  IgnoreWriteSignals();  // a browser closing a connection mid-reply must not end the server

  PreviewServer server(std::move(script), port);
  print_address(server.Address());
  std::thread serving([&server] { server.Serve(); });
  int signal = 0;
  sigwait(&stop_signals, &signal);
  server.Stop();
  serving.join();
}

}  // namespace frameserve
