#include "frameserver/preview/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "frameserver/env/errors.h"

namespace frameserve {
namespace {

// As many connections as the system lets wait: a burst of the page's requests is never reset.
constexpr int kBacklog = SOMAXCONN;

int Listen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw IoError(std::string("cannot make a socket: ") + std::strerror(errno));
  // SO_REUSEADDR lets a preview restart on its port while old connections linger; unlike SO_REUSEPORT
  // it never lets two servers listen on one port.
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, kBacklog) != 0) {
    const int error = errno;
    close(fd);
    const std::string where = "127.0.0.1" + (port == 0 ? std::string() : ":" + std::to_string(port));
    if (error == EADDRINUSE) throw IoError("cannot listen on " + where + ": the port is taken");
    throw IoError("cannot listen on " + where + ": " + std::strerror(error));
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

}  // namespace

struct HttpServer::Slot {
  explicit Slot(int socket) : fd(socket), connection(socket) {}
  ~Slot() { close(fd); }
  const int fd;
  HttpConnection connection;
  std::atomic<bool> done = false;
  bool evicted = false;  // shut down to make room; its thread is ending
  std::thread thread;  // last: started once the rest exists
};

HttpServer::HttpServer(int port, HttpHandler handler) : handler_(std::move(handler)), listener_(Listen(port)) {
  port_ = BoundPort(listener_);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    close(listener_);
    throw IoError(std::string("cannot make an eventfd: ") + std::strerror(errno));
  }
}

HttpServer::~HttpServer() {
  Stop();
  Reap(true);
  if (listener_ >= 0) close(listener_);
  close(wake_);
}

void HttpServer::Serve() {
  for (;;) {
    const bool room = MakeRoom();
    // poll ignores a negative descriptor: without room, the listener is left alone for a moment.
    pollfd fds[2] = {{room ? listener_ : -1, POLLIN, 0}, {wake_, POLLIN, 0}};
    // Woken at least once a second to join the threads of connections that have ended.
    const int n = poll(fds, 2, room ? 1000 : 50);
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    Reap(false);
    if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) Admit(fd);
  }
  // Connections still in the backlog are refused rather than left to wait for an answer.
  close(listener_);
  listener_ = -1;
  Reap(true);
}

bool HttpServer::MakeRoom() {
  const std::lock_guard lock(mutex_);
  size_t open = 0;
  Slot* longest = nullptr;
  for (const auto& slot : slots_) {
    if (slot->done || slot->evicted) continue;
    ++open;
    if (slot->connection.Idle() && (!longest || slot->connection.IdleSince() < longest->connection.IdleSince()))
      longest = slot.get();
  }
  if (open < kMaxConnections) return true;
  if (!longest || longest->connection.IdleSince() > std::chrono::steady_clock::now() - kEvictAfter) return false;
  longest->evicted = true;
  shutdown(longest->fd, SHUT_RDWR);
  return true;
}

void HttpServer::Admit(int fd) {
  const std::lock_guard lock(mutex_);
  if (stopping_) {
    close(fd);
    return;
  }
  auto& slot = slots_.emplace_back(std::make_unique<Slot>(fd));
  Slot* const mine = slot.get();
  mine->thread = std::thread([this, mine] {
    mine->connection.Serve(handler_);
    shutdown(mine->fd, SHUT_WR);  // the client sees the end now; the socket is closed once joined
    mine->done = true;
  });
}

// Joins the threads of ended connections, or of all of them once each is shut down. A socket is closed
// only after its thread is joined, so its number is never reused under a thread still using it.
void HttpServer::Reap(bool all) {
  std::list<std::unique_ptr<Slot>> ended;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = slots_.begin(); it != slots_.end();) {
      if (all) shutdown((*it)->fd, SHUT_RDWR);
      if (all || (*it)->done) {
        ended.splice(ended.end(), slots_, it++);
      } else {
        ++it;
      }
    }
  }
  for (const auto& slot : ended)
    if (slot->thread.joinable()) slot->thread.join();
}

void HttpServer::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& slot : slots_) shutdown(slot->fd, SHUT_RDWR);
  }
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
}

}  // namespace frameserve
