/*
 * Checks the preview's gate on each request. Refusal takes a request's method, Host header and
 * token, together with the expected token and port, and returns 0 to let it in or an HTTP status
 * to refuse it. NewToken makes the tokens that Refusal compares against.
 */
#include "frameserver/preview/access.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using frameserve::NewToken;
using frameserve::Refusal;
using frameserve::RequestCredentials;

// A 32-character lower-case hex string, the same length and alphabet that NewToken must produce.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
constexpr int kPort = 8123;

TEST(PreviewAccess, LetsInOnlyOurPageOnOurAddress) {
  struct Case {
    const char* name;
    RequestCredentials request;
    int status;
  };
  const std::vector<Case> cases = {
      {"GET by address", {"GET", "127.0.0.1:8123", kToken}, 0},
      {"HEAD by name", {"HEAD", "localhost:8123", kToken}, 0},
      {"name in capitals", {"GET", "LocalHost:8123", kToken}, 0},
      {"no token", {"GET", "127.0.0.1:8123", ""}, 403},
      {"wrong token", {"GET", "127.0.0.1:8123", "0123456789abcdef0123456789abcdee"}, 403},
      {"token cut short", {"GET", "127.0.0.1:8123", "0123456789abcdef"}, 403},
      {"token and more", {"GET", "127.0.0.1:8123", "0123456789abcdef0123456789abcdef0"}, 403},
      {"foreign name", {"GET", "evil.example:8123", kToken}, 403},
      {"name ending like ours", {"GET", "x.localhost:8123", kToken}, 403},
      {"other port", {"GET", "127.0.0.1:8124", kToken}, 403},
      {"no port", {"GET", "127.0.0.1", kToken}, 403},
      {"no Host", {"GET", "", kToken}, 403},
      {"POST", {"POST", "127.0.0.1:8123", kToken}, 405},
      {"PUT without token", {"PUT", "127.0.0.1:8123", ""}, 405},
      {"lower-case get", {"get", "127.0.0.1:8123", kToken}, 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.request, kToken, kPort), c.status);
  }
}

TEST(PreviewAccess, TokensAre128RandomBitsInHex) {
  std::set<std::string> seen;
  // Eight tokens must all differ: a repeat would leave the set with fewer than 8 entries.
  for (int i = 0; i < 8; ++i) {
    const std::string token = NewToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
