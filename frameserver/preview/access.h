// Who may use the preview server: the rules every request passes before any work is done.
#pragma once

#include <string>
#include <string_view>

namespace frameserve {

// A new secret of 128 bits from the system's random source, as 32 hex digits. Throws Error when the
// source cannot be read.
std::string NewToken();

// What a request offers to prove it comes from the page we printed.
struct RequestCredentials {
  std::string_view method;
  std::string_view host;   // the Host header, "" when absent
  std::string_view token;  // the token query parameter, "" when absent
};

// The status to refuse a request with, or 0 to let it in: 405 for a method other than GET and HEAD,
// 403 for a Host other than 127.0.0.1:port or localhost:port (a page elsewhere may point a name of
// its own at our address) and for a missing or wrong token.
int Refusal(const RequestCredentials& request, std::string_view token, int port);

}  // namespace frameserve
