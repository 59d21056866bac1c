// The preview's listening socket and its connections: our own small layer rather than cpp-httplib's
// server, which reads a request's whole head and body before any hook sees them, keeps every header,
// takes its listen backlog (5) and SO_REUSEPORT from its build, and waits for every connection's
// thread when stopped.
#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "frameserver/preview/http_connection.h"

namespace frameserve {

// Connections open at once. Past it, new ones wait in the listen backlog while the one that has waited
// longest for its request's head (at least kEvictAfter) is closed to make room: strangers that open
// many and send nothing, or send slowly, cannot keep the page out, and a burst of requests that all
// come at once is never cut off before its heads have had time to arrive.
inline constexpr size_t kMaxConnections = 64;
inline constexpr std::chrono::milliseconds kEvictAfter{500};

class HttpServer {
 public:
  // Listens on 127.0.0.1:port, port 0 for a free one. Throws IoError when it cannot (a port taken by
  // another program, or by another preview, is an error: the port is never shared).
  HttpServer(int port, HttpHandler handler);
  ~HttpServer();  // stops and closes every connection
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }

  // Accepts and serves connections, each on a thread of its own, until Stop; call on one thread.
  void Serve();
  // Makes Serve return once every connection is shut down and its thread joined; callable from any
  // thread, before or while Serve runs. A handler still running is not waited for by Stop, only by
  // Serve (handlers must return once told to stop: the preview's worker lets go of them).
  void Stop();

 private:
  struct Slot;
  // Whether a connection may be accepted now, after closing one that waits too long if need be.
  bool MakeRoom();
  void Admit(int fd);
  void Reap(bool all);

  HttpHandler handler_;
  int listener_ = -1;
  int wake_ = -1;  // an eventfd: Stop's word to the accepting loop
  int port_ = 0;
  std::mutex mutex_;
  bool stopping_ = false;
  std::list<std::unique_ptr<Slot>> slots_;
};

}  // namespace frameserve
