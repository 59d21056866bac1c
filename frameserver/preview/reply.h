// An answer to one request of the page, made on the render worker and sent by the server.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace frameserve {

struct Reply {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace frameserve
