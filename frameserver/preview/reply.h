// An answer to one request of the page, made on the render worker or a connection's thread and sent
// by the server. The body is shared, never copied: a picture goes from its encoder to the socket, and
// to the pictures kept for steps back, as the one buffer it was encoded into.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frameserve {

struct Reply {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  std::vector<std::pair<std::string, std::string>> headers;

  const std::string& Body() const { return *body; }
  void SetBody(std::string bytes) { body = std::make_shared<const std::string>(std::move(bytes)); }
};

// A plain text answer: an error's line, a refusal's reason.
inline Reply TextReply(int status, std::string text) {
  Reply reply;
  reply.status = status;
  reply.SetBody(std::move(text));
  return reply;
}

}  // namespace frameserve
