#include "frameserver/preview/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frameserve::HeadEnd;
using frameserve::ParseHead;

TEST(HttpRequest, AHeadEndsAtItsBlankLine) {
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\r\nHost: a\r\n\r\nGET"), 27u);
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\nHost: a\n\nGET"), 24u);
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\r\nHost: a\r\n"), std::string::npos);
  EXPECT_EQ(HeadEnd(""), std::string::npos);
  // Looked at again once more has come: the blank line may start in the part looked at before.
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\r\nHost: a\r\n\r\n", 26), 27u);
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\nHost: a\n\n", 23), 24u);
}

TEST(HttpRequest, ReadsWhatThePreviewNeeds) {
  const auto parsed = ParseHead(
      "GET /frame?token=ab%2Fc&n=12&n=13&format=png&flag HTTP/1.1\r\nhost:  127.0.0.1:80 \r\n"
      "Connection: Close\r\nAccept: */*\r\n\r\n");
  ASSERT_EQ(parsed.refusal, 0) << parsed.reason;
  const auto& r = parsed.request;
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/frame");
  EXPECT_EQ(r.query.at("token"), "ab/c");
  EXPECT_EQ(r.query.at("n"), "12") << "a name given twice keeps its first value";
  EXPECT_EQ(r.query.at("flag"), "");
  EXPECT_EQ(r.host, "127.0.0.1:80");
  EXPECT_FALSE(r.keep_alive);

  EXPECT_FALSE(ParseHead("GET / HTTP/1.0\r\n\r\n").request.keep_alive);
  EXPECT_TRUE(ParseHead("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").request.keep_alive);
  EXPECT_TRUE(ParseHead("GET / HTTP/1.1\r\n\r\n").request.keep_alive);
  EXPECT_EQ(ParseHead("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n").refusal, 0);
  EXPECT_EQ(ParseHead("HEAD / HTTP/1.1\r\n\r\n").request.method, "HEAD");
}

TEST(HttpRequest, RefusesWhatItCannotServe) {
  std::string many = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 49; ++i) many += "X: 1\r\n";
  struct Case {
    std::string head;
    int status;
  };
  const std::vector<Case> cases = {
      {"\r\n", 400},
      {"GET\r\n\r\n", 400},
      {"GET /\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET frame HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nContent-Length: lots\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
      {"HEAD / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
      {"POST / HTTP/1.1\r\n\r\n", 405},
      {"get / HTTP/1.1\r\n\r\n", 405},
      {many + "\r\n", 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head.substr(0, 40));
    EXPECT_EQ(ParseHead(c.head).refusal, c.status);
  }
  EXPECT_EQ(ParseHead("HEAD / HTTP/1.1\r\nContent-Length: 5\r\n\r\n").request.method, "HEAD")
      << "the refusal of a HEAD is answered without a body";
}

// Heads another reader could take for something else, a body above all: a body the server never reads
// would be read as the next request on the connection. Each was accepted once, its body unseen.
TEST(HttpRequest, RefusesHeadsThatReadOtherwiseElsewhere) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string head;
  };
  const std::vector<Case> cases = {
      {"space before the colon", "GET / HTTP/1.1\r\nContent-Length : 5\r\n\r\n"},
      {"tab before the colon", "GET / HTTP/1.1\r\nTransfer-Encoding\t: chunked\r\n\r\n"},
      {"line folded with a space", "GET / HTTP/1.1\r\nX: a\r\n Content-Length: 5\r\n\r\n"},
      {"line folded with a tab", "GET / HTTP/1.1\r\nX: a\r\n\tTransfer-Encoding: chunked\r\n\r\n"},
      {"a CR that ends no line", "GET / HTTP/1.1\r\nX: a\rContent-Length: 5\r\n\r\n"},
      {"a NUL in a name", "GET / HTTP/1.1\r\nContent-Length\0: 5\r\n\r\n"s},
      {"a NUL in a value", "GET / HTTP/1.1\r\nHost: 127.0.0.1:80\0.evil\r\n\r\n"s},
      {"a control byte in a value", "GET / HTTP/1.1\r\nX: \x1b[2J\r\n\r\n"},
      {"a space in the target", "GET /frame HTTP/1.0 HTTP/1.1\r\n\r\n"},
      {"a NUL in the target", "GET /frame\0?n=1 HTTP/1.1\r\n\r\n"s},
      {"a byte past ASCII in the target", "GET /fr\xC3\xA4me HTTP/1.1\r\n\r\n"},
      {"Host twice", "GET / HTTP/1.1\r\nHost: evil.example\r\nHost: 127.0.0.1:80\r\n\r\n"},
      {"a signed length", "GET / HTTP/1.1\r\nContent-Length: +5\r\n\r\n"},
      {"a list of lengths", "GET / HTTP/1.1\r\nContent-Length: 0, 5\r\n\r\n"},
      {"a length past 64 bits", "GET / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseHead(c.head).refusal, 400);
  }
  // What browsers and tools send stays accepted: tabs in values, text past ASCII, empty values.
  const auto parsed = ParseHead("GET / HTTP/1.1\r\nUser-Agent: caf\xC3\xA9\t1.0\r\nX-Empty:\r\nHost:\t127.0.0.1:80\r\n\r\n");
  EXPECT_EQ(parsed.refusal, 0) << parsed.reason;
  EXPECT_EQ(parsed.request.host, "127.0.0.1:80");
}

}  // namespace
