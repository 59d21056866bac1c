/*
 * Parses a request head by hand. HeadEnd finds where the head ends in the bytes read so far.
 * ParseHead splits its lines with NextLine and takes the request line apart into method, path and
 * decoded query. From the headers it reads only Host, Connection, Transfer-Encoding and
 * Content-Length, and it returns either a request or the status to refuse it with.
 */
#include "frameserver/preview/http_request.h"

#include <charconv>
#include <optional>

#include "frameserver/env/text.h"

namespace frameserve {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// %XX and '+' as a form encodes them; a '%' without two hex digits stays as it is.
std::string Decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the '%': "%4" at the end, or "%zz", is copied as it stands.
    const auto high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : std::nullopt;
    const auto low = high ? HexDigit(text[i + 2]) : std::nullopt;
    if (low) {
      // "%41" gives 4 << 4 | 1, which is 0x41.
      out += static_cast<char>(*high << 4 | *low);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

void ParseQuery(std::string_view query, std::map<std::string, std::string>& into) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2", are skipped.
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // emplace leaves an existing key alone, so "a=1&a=2" keeps 1; a name without '=' gets "".
    into.emplace(Decoded(pair.substr(0, eq)), eq == std::string_view::npos ? "" : Decoded(pair.substr(eq + 1)));
  }
}

ParsedHead Refused(int status, std::string reason) {
  ParsedHead parsed;
  parsed.refusal = status;
  parsed.reason = std::move(reason);
  return parsed;
}

// The next line of head (without its line end), consumed.
std::string_view NextLine(std::string_view& head) {
  const size_t lf = head.find('\n');
  std::string_view line = head.substr(0, lf);
  head = lf == std::string_view::npos ? std::string_view() : head.substr(lf + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

size_t HeadEnd(std::string_view data) {
  for (size_t lf = data.find('\n'); lf != std::string_view::npos; lf = data.find('\n', lf + 1)) {
    // A blank line is an LF followed by LF or by CR LF. For "GET / HTTP/1.1\r\n\r\n", the LF at 15
    // is followed by CR LF, which gives 18.
    if (lf + 1 < data.size() && data[lf + 1] == '\n') return lf + 2;
    if (lf + 2 < data.size() && data[lf + 1] == '\r' && data[lf + 2] == '\n') return lf + 3;
  }
  return std::string_view::npos;
}

ParsedHead ParseHead(std::string_view head) {
  // Blank lines before the request line are allowed, as a client may send one after a body.
  std::string_view line;
  do {
    if (head.empty()) return Refused(400, "bad request");
    line = NextLine(head);
  } while (line.empty());

  // The target lies between the first and last space; a line with one space or none is refused.
  const size_t first_space = line.find(' '), last_space = line.rfind(' ');
  if (first_space == std::string_view::npos || first_space == last_space) return Refused(400, "bad request line");
  ParsedHead parsed;
  HttpRequest& request = parsed.request;
  request.method = line.substr(0, first_space);
  const std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
  const std::string_view version = line.substr(last_space + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refused(505, "only HTTP/1.0 and 1.1 are served");
  if (!target.starts_with('/')) return Refused(400, "bad request target");
  const size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string_view::npos) ParseQuery(target.substr(question + 1), request.query);
  // HTTP/1.1 keeps the connection open by default; 1.0 closes it unless a Connection header says
  // keep-alive.
  request.keep_alive = version == "HTTP/1.1";

  int headers = 0;
  // The loop stops at the head's blank line, or when head runs out, since NextLine then returns an
  // empty line.
  for (line = NextLine(head); !line.empty(); line = NextLine(head)) {
    if (++headers > kMaxHeaders) return Refused(431, "too many headers");
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return Refused(400, "bad header line");
    const std::string_view name = line.substr(0, colon), value = Trimmed(line.substr(colon + 1));
    if (SameName(name, "Host")) {
      request.host = value;
    } else if (SameName(name, "Connection")) {
      if (SameName(value, "close")) request.keep_alive = false;
      if (SameName(value, "keep-alive")) request.keep_alive = true;
    } else if (SameName(name, "Transfer-Encoding")) {
      request.has_body = true;
    } else if (SameName(name, "Content-Length")) {
      uint64_t length = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // An empty value, a sign, or trailing text such as "12abc" is refused.
      if (error != std::errc() || end != value.data() + value.size()) return Refused(400, "bad Content-Length");
      // Content-Length: 0 alone leaves has_body false, but a Transfer-Encoding seen before or
      // after it still sets it.
      request.has_body = request.has_body || length > 0;
    }
  }
  return parsed;
}

}  // namespace frameserve
