// The head of an HTTP/1.x request, read by us rather than by a library, so that what a stranger sends
// is bounded before it is kept: the preview serves GET and HEAD without bodies to one page.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace frameserve {

// A head is refused past these: the page's requests carry a dozen headers and a short query.
inline constexpr size_t kMaxHeadBytes = 16 * 1024;
inline constexpr int kMaxHeaders = 48;

struct HttpRequest {
  std::string method;
  std::string path;                          // the target before '?', as sent
  std::map<std::string, std::string> query;  // decoded; a name given twice keeps its first value
  std::string host;                          // the Host header, "" when absent
  bool keep_alive = true;                    // HTTP/1.1 unless "Connection: close"; 1.0 only when asked
  bool has_body = false;                     // a Content-Length other than 0, or a Transfer-Encoding
};

struct ParsedHead {
  int refusal = 0;     // the status to answer with, the connection then closed; 0 for a request
  std::string reason;  // why, for the answer's text
  HttpRequest request;
};

// Where the head in data ends (just past its blank line), or npos while it is incomplete. A blank line
// ends it whether lines end with CRLF or a bare LF.
size_t HeadEnd(std::string_view data);

// Parses a whole head, its blank line included.
ParsedHead ParseHead(std::string_view head);

}  // namespace frameserve
