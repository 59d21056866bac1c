/*
 * Checks how the preview reads a request head. HeadEnd finds where the head ends in the bytes
 * received so far. ParseHead turns a complete head into a request, or into a refusal status with a
 * reason.
 */
#include "frameserver/preview/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frameserve::HeadEnd;
using frameserve::ParseHead;

TEST(HttpRequest, AHeadEndsAtItsBlankLine) {
  // The offset points just past the blank line: a 16-byte request line, 9 bytes of Host and 2 of
  // the blank line make 27; with bare newlines, 15 + 8 + 1 = 24. With no blank line yet, or no
  // bytes at all, the result is npos.
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\r\nHost: a\r\n\r\nGET"), 27u);
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\nHost: a\n\nGET"), 24u);
  EXPECT_EQ(HeadEnd("GET / HTTP/1.1\r\nHost: a\r\n"), std::string::npos);
  EXPECT_EQ(HeadEnd(""), std::string::npos);
}

TEST(HttpRequest, ReadsWhatThePreviewNeeds) {
  // Query values are percent-decoded (%2F becomes /), and a name with no = gets an empty value.
  // The header name "host" matches in lower case, and its value loses its surrounding spaces.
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
  EXPECT_FALSE(r.has_body);

  // Keep-alive follows the version: off for 1.0 unless the Connection header asks for it, on for
  // 1.1 by default. A Content-Length of 0 counts as no body; a positive length or chunked encoding
  // counts as a body.
  EXPECT_FALSE(ParseHead("GET / HTTP/1.0\r\n\r\n").request.keep_alive);
  EXPECT_TRUE(ParseHead("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").request.keep_alive);
  EXPECT_TRUE(ParseHead("GET / HTTP/1.1\r\n\r\n").request.keep_alive);
  EXPECT_FALSE(ParseHead("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n").request.has_body);
  EXPECT_TRUE(ParseHead("GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n").request.has_body);
  EXPECT_TRUE(ParseHead("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n").request.has_body);
}

TEST(HttpRequest, RefusesWhatItCannotServe) {
  std::string many = "GET / HTTP/1.1\r\n";
  // 49 header lines after the request line are already enough for a 431.
  for (int i = 0; i < 49; ++i) many += "X: 1\r\n";
  struct Case {
    std::string head;
    int status;
  };
  // A request line with fewer than three parts, or a path not starting with /, gives 400; HTTP/2.0
  // gives 505. A header line with no colon, or a Content-Length that is not a number, also gives
  // 400.
  const std::vector<Case> cases = {
      {"\r\n", 400},
      {"GET\r\n\r\n", 400},
      {"GET /\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET frame HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nContent-Length: lots\r\n\r\n", 400},
      {many + "\r\n", 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head.substr(0, 40));
    EXPECT_EQ(ParseHead(c.head).refusal, c.status);
  }
}

}  // namespace
