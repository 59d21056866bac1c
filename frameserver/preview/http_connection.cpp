/*
 * Runs one client's request loop. Serve reads each head through ReadHead under a single deadline,
 * parses it, and refuses anything that carries a body or is badly formed. It passes the rest to
 * the handler, and Send writes the handler's Reply as the head and body in one gathered write.
 * Bytes read past a head stay in pending_ for the next request. idle_ and idle_since_ are set
 * around each read, so the server can see which connections are only waiting.
 */
#include "frameserver/preview/http_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace frameserve {
namespace {

using Clock = std::chrono::steady_clock;

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
  }
  // A status not listed above still gets a reason phrase.
  return "Unknown";
}

// Waits until fd is ready for events or the deadline passes; false on the deadline or an error.
bool AwaitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // This is rounded up, so 0.3 ms left waits 1 ms rather than becoming a zero-timeout poll that
    // spins.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool IsGetOrHead(std::string_view method) { return method == "GET" || method == "HEAD"; }

}  // namespace

HttpConnection::Head HttpConnection::ReadHead(std::string& head) {
  // One deadline covers the whole head: a client that trickles a byte at a time still has only
  // kHeadTimeout in all.
  const Clock::time_point deadline = Clock::now() + kHeadTimeout;
  size_t scanned = 0;  // a blank line cannot end before here: each byte is looked at about once
  for (;;) {
    const size_t end = HeadEnd(std::string_view(pending_).substr(scanned));
    if (end != std::string_view::npos) {
      head = pending_.substr(0, scanned + end);
      pending_.erase(0, scanned + end);
      return Head::kComplete;
    }
    if (pending_.size() >= kMaxHeadBytes) return Head::kTooLarge;
    // The next search starts 3 bytes back, the longest end "\n\r\n" less its last byte. A pending_
    // ending in "\r\n\r" followed by a chunk of "\n" is then found as one blank line.
    scanned = pending_.size() < 3 ? 0 : pending_.size() - 3;
    if (!AwaitReady(fd_, POLLIN, deadline)) return Head::kClosed;
    char chunk[4096];
    // This never reads past kMaxHeadBytes, so pending_ reaches the limit at most, and the check
    // above then reports kTooLarge.
    const size_t room = std::min(sizeof chunk, kMaxHeadBytes - pending_.size());
    const ssize_t n = recv(fd_, chunk, room, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Head::kClosed;
    pending_.append(chunk, static_cast<size_t>(n));
  }
}

bool HttpConnection::Send(const Reply& reply, bool head_only, bool keep_alive) {
  const std::string& body = reply.Body();
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + StatusText(reply.status) + "\r\n";
  head += "Content-Type: " + reply.content_type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  // The page's answers are never worth keeping, nor its address worth telling.
  head += "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += keep_alive ? "\r\n" : "Connection: close\r\n\r\n";

  // For HEAD the body's part is empty, so only the head goes out, while Content-Length still gives
  // the body's size.
  iovec parts[2] = {{head.data(), head.size()},
                    {const_cast<char*>(body.data()), head_only ? 0 : body.size()}};
  size_t first = 0;
  while (first < 2) {
    msghdr message{};
    message.msg_iov = parts + first;
    message.msg_iovlen = 2 - first;
    const ssize_t n = sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Each wait is bounded: a reader that takes nothing for that long is gone.
      if (!AwaitReady(fd_, POLLOUT, Clock::now() + kWriteTimeout)) return false;
      continue;
    }
    if (n < 0) return false;
    // Moves past what was sent: with a 120-byte head, a 5000-byte body and 2000 bytes sent, the
    // head's part empties and the body's start moves on 1880 bytes, leaving 3120.
    for (size_t sent = static_cast<size_t>(n); sent > 0;) {
      const size_t taken = std::min(sent, parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      sent -= taken;
      if (parts[first].iov_len == 0) ++first;
    }
    while (first < 2 && parts[first].iov_len == 0) ++first;
  }
  return true;
}

void HttpConnection::Serve(const HttpHandler& handler) {
  for (;;) {
    // This is marked before each head is read, so the time spent waiting is counted from the end
    // of the last reply.
    idle_since_ = Clock::now();
    idle_ = true;
    std::string head;
    const Head read = ReadHead(head);
    idle_ = false;
    if (read == Head::kClosed) return;
    if (read == Head::kTooLarge) {
      Send(TextReply(431, "the request's head is too large"), false, false);
      return;
    }
    const ParsedHead parsed = ParseHead(head);
    const HttpRequest& request = parsed.request;
    // A body is never read: the connection closes on it, so it cannot be taken for the next request.
    if (parsed.refusal == 0 && request.has_body) {
      const bool ours = IsGetOrHead(request.method);
      Reply refusal = TextReply(ours ? 413 : 405, ours ? "a GET or HEAD request carries no body"
                                                       : "only GET and HEAD are served");
      if (!ours) refusal.headers.emplace_back("Allow", "GET, HEAD");
      Send(refusal, false, false);
      return;
    }
    if (parsed.refusal != 0) {
      Send(TextReply(parsed.refusal, parsed.reason), false, false);
      return;
    }
    // The connection ends when a reply cannot be written or when the request did not keep it open.
    if (!Send(handler(request), request.method == "HEAD", request.keep_alive) || !request.keep_alive) return;
  }
}

}  // namespace frameserve
