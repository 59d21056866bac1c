// The preview's request-head parser on any bytes, as a stranger may send them. Beyond never crashing:
// the end of a head is found the same however the bytes arrive, and a head it accepts is a GET or HEAD
// of a bounded number of headers that no reader, however lenient, could take to announce a body (a
// body the server never reads would be read as the next request).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/env/text.h"
#include "frameserver/preview/http_request.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "http_request_fuzzer: %s\n", what);
    std::abort();
  }
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether a reader that splits lines at any CR or LF, unfolds nothing and forgives spaces around a
// header's name would find a body announced in the head.
bool LenientReaderSeesABody(std::string_view head) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < head.size();) {
    const size_t end = std::min(head.find_first_of("\r\n", at), head.size());
    if (end > at) lines.push_back(head.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 1; i < lines.size(); ++i) {  // lines[0] is the request line
    const size_t colon = lines[i].find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trimmed(lines[i].substr(0, colon)), value = Trimmed(lines[i].substr(colon + 1));
    if (frameserve::SameName(name, "Transfer-Encoding")) return true;
    if (frameserve::SameName(name, "Content-Length") && value.find_first_not_of('0') != std::string_view::npos)
      return true;
  }
  return false;
}

// The lines between the request line and the blank line of a head whose lines end with LF.
int HeaderLines(std::string_view head) {
  std::string_view rest = head.substr(head.find_first_not_of("\r\n"));
  int lines = -1;  // the request line is no header
  for (size_t lf = rest.find('\n'); lf != std::string_view::npos && lf > 0 && rest.substr(0, lf) != "\r";
       lf = rest.find('\n')) {
    ++lines;
    rest.remove_prefix(lf + 1);
  }
  return lines;
}

bool Visible(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7F;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const size_t end = frameserve::HeadEnd(data);

  // The connection looks again only at what arrived since it last looked: wherever the bytes were cut
  // before the end, it finds the same end.
  for (const size_t cut : {size / 3, size / 2, size - std::min<size_t>(size, 2), size - std::min<size_t>(size, 1)}) {
    if (frameserve::HeadEnd(data.substr(0, cut)) != std::string_view::npos) continue;
    Require(frameserve::HeadEnd(data, cut) == end, "the end found depends on where the bytes were cut");
  }
  if (end == std::string_view::npos) return 0;

  const std::string_view head = data.substr(0, end);
  const frameserve::ParsedHead parsed = frameserve::ParseHead(head);
  const int refusal = parsed.refusal;
  Require(refusal == 0 || refusal == 400 || refusal == 405 || refusal == 413 || refusal == 431 || refusal == 505,
          "a refusal of an unexpected status");
  Require((refusal == 0) == parsed.reason.empty(), "a refusal without its reason, or a reason without refusal");
  if (refusal != 0) return 0;

  const frameserve::HttpRequest& request = parsed.request;
  Require(request.method == "GET" || request.method == "HEAD", "a method other than GET or HEAD accepted");
  Require(!LenientReaderSeesABody(head), "a head that announces a body accepted");
  Require(head.find('\0') == std::string_view::npos, "a head with a NUL accepted");
  for (size_t cr = head.find('\r'); cr != std::string_view::npos; cr = head.find('\r', cr + 1))
    Require(cr + 1 < head.size() && head[cr + 1] == '\n', "a head with a CR that ends no line accepted");
  Require(HeaderLines(head) <= frameserve::kMaxHeaders, "more headers accepted than the limit");
  Require(request.path.starts_with('/') && Visible(request.path) && request.path.find('?') == std::string::npos,
          "a path that is no path accepted");
  Require(!HasControl(request.host), "a Host with a control character accepted");
  return 0;
}
