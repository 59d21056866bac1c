/*
 * Guards the preview server: NewToken makes the secret the page carries, and Refusal checks each
 * request's method, then its Host and token, against it.
 */
#include "frameserver/preview/access.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "frameserver/env/errors.h"
#include "frameserver/env/text.h"

namespace frameserve {
namespace {

constexpr size_t kTokenBytes = 16;

// Compares every byte whatever the first difference, so the time taken tells nothing of the token.
bool SameSecret(std::string_view given, std::string_view token) {
  // A length mismatch answers at once; only tokens of equal length are compared byte by byte.
  if (given.size() != token.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < token.size(); ++i) differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  return differ == 0;
}

bool OurHost(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  // A Host of "" or of another port fails here; with "localhost:8080" and port 8080 the name left
  // to compare is "localhost".
  if (!host.ends_with(suffix)) return false;
  const std::string_view name = host.substr(0, host.size() - suffix.size());
  return name == "127.0.0.1" || SameName(name, "localhost");
}

}  // namespace

std::string NewToken() {
  uint8_t bytes[kTokenBytes];
  size_t got = 0;
  while (got < kTokenBytes) {
    const ssize_t n = getrandom(bytes + got, kTokenBytes - got, 0);
    // getrandom may be interrupted or return fewer bytes than asked for, so the loop goes on until
    // all 16 are filled.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(std::string("cannot read the system's random source: ") + std::strerror(errno));
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const uint8_t b : bytes) {
    // The high half comes first: a byte 0xa7 becomes "a7".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

int Refusal(const RequestCredentials& request, std::string_view token, int port) {
  if (request.method != "GET" && request.method != "HEAD") return 405;
  // The method is checked first, so a POST with a good token still gets 405 rather than 403.
  if (!OurHost(request.host, port) || !SameSecret(request.token, token)) return 403;
  return 0;
}

}  // namespace frameserve
