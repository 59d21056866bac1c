// One client's connection to the preview: requests read and answered in turn, each bounded in size
// and in time, so a client that sends slowly, or too much, holds nothing for long.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "frameserver/preview/http_request.h"
#include "frameserver/preview/reply.h"

namespace frameserve {

using HttpHandler = std::function<Reply(const HttpRequest&)>;

// How long a connection may wait for the whole head of its next request (an idle keep-alive
// connection closes then), and for a stalled reader to take more of a reply.
inline constexpr std::chrono::seconds kHeadTimeout{10};
inline constexpr std::chrono::seconds kWriteTimeout{10};

class HttpConnection {
 public:
  explicit HttpConnection(int fd) : fd_(fd) {}  // the socket stays the caller's to close

  // Answers requests until the client closes, a limit is passed or the socket is shut down.
  void Serve(const HttpHandler& handler);

  // Waiting for a request's head rather than answering one, and since when (the first bytes of a head
  // sent slowly do not make it new): the server closes the one waiting longest to make room.
  bool Idle() const { return idle_; }
  std::chrono::steady_clock::time_point IdleSince() const { return idle_since_.load(); }

 private:
  enum class Head { kComplete, kClosed, kTooLarge };
  Head ReadHead(std::string& head);
  bool Send(const Reply& reply, bool head_only, bool keep_alive);

  const int fd_;
  std::string pending_;  // read past the last head: the start of the next request
  std::atomic<bool> idle_ = true;
  std::atomic<std::chrono::steady_clock::time_point> idle_since_ = std::chrono::steady_clock::now();
};

}  // namespace frameserve
