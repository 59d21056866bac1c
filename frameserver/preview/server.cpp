#include "frameserver/preview/server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "frameserver/env/errors.h"
#include "frameserver/preview/access.h"
#include "frameserver/preview/page.h"
#include "frameserver/preview/picture_cache.h"
#include "frameserver/preview/render_worker.h"

namespace frameserve {
namespace {

// Connections served at once. A browser keeps several open between requests, each holding a thread
// until it closes; fewer threads than that would leave the page's requests waiting behind idle ones.
constexpr size_t kConnectionThreads = 16;
constexpr time_t kKeepAliveSeconds = 2;
// Pictures kept for steps back: some 150 1080p JPEGs, or a dozen PNGs.
constexpr size_t kPictureCacheBytes = size_t{64} << 20;

using Clock = std::chrono::steady_clock;
using httplib::Request;
using httplib::Response;

void Answer(Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

// Sends what make replies: nullopt when a newer request took this one's place, 500 when it throws.
template <typename Make>
void Send(Response& res, Make make) {
  std::optional<Reply> reply;
  try {
    reply = make();
  } catch (const std::bad_alloc&) {
    return Answer(res, 500, "out of memory");
  } catch (const std::exception& error) {
    return Answer(res, 500, error.what());
  } catch (...) {
    return Answer(res, 500, "failed with an error of unknown kind");
  }
  if (!reply) return Answer(res, 409, "superseded by a newer request");
  res.status = reply->status;
  for (const auto& [name, value] : reply->headers) res.set_header(name, value);
  res.set_content(reply->body, reply->content_type);
}

// A whole number parameter; absent gives fallback, a number too large for 64 bits the nearest that
// fits (frames are clamped later), anything else nullopt.
std::optional<int64_t> Number(const Request& req, const char* name, int64_t fallback) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (error == std::errc::result_out_of_range)
    return text.starts_with('-') ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::string Milliseconds(Clock::duration span) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double, std::milli>(span).count());
  return text;
}

}  // namespace

struct PreviewServer::State {
  explicit State(PreviewScript script) : session(std::move(script)) {}

  PreviewSession session;  // before the worker: the worker's jobs use it until the worker is joined
  RenderWorker worker;
  PictureCache pictures{kPictureCacheBytes};
  httplib::Server http;
  std::string token = NewToken();
  int port = 0;
  std::string page;

  std::mutex mutex;
  std::condition_variable served_changed;
  bool stopping = false;
  bool serving = false;

  void Route();
};

void PreviewServer::State::Route() {
  http.new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  http.set_payload_max_length(0);
  http.set_default_headers({{"Cache-Control", "no-store"},
                            {"Referrer-Policy", "no-referrer"},
                            {"X-Content-Type-Options", "nosniff"}});
  http.set_pre_routing_handler([this](const Request& req, Response& res) {
    const std::string host = req.get_header_value("Host"), given_token = req.get_param_value("token");
    const int refusal = Refusal({req.method, host, given_token}, token, port);
    if (refusal == 0) return httplib::Server::HandlerResponse::Unhandled;
    if (refusal == 405) res.set_header("Allow", "GET, HEAD");
    Answer(res, refusal, refusal == 405 ? "only GET and HEAD are served" : "forbidden");
    return httplib::Server::HandlerResponse::Handled;
  });
  http.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
    Answer(res, 500, "the request failed");
  });

  http.Get("/", [this](const Request&, Response& res) {
    res.set_header("Content-Security-Policy", kPageSecurityPolicy);
    res.set_content(page, "text/html; charset=utf-8");
  });
  http.Get("/info", [this](const Request&, Response& res) {
    Send(res, [this] { return worker.Run(Lane::kInfo, [this] { return session.Info(); }); });
  });
  http.Get("/reload", [this](const Request&, Response& res) {
    Send(res, [this] {
      return worker.Run(Lane::kReload, [this] {
        Reply reply = session.Reload();
        pictures.NewGeneration();
        return reply;
      });
    });
  });
  http.Get("/frame", [this](const Request& req, Response& res) {
    const std::optional<int64_t> n = Number(req, "n", 0);
    const std::string format = req.has_param("format") ? req.get_param_value("format") : "jpeg";
    if (!n || (format != "jpeg" && format != "png")) return Answer(res, 400, "frame?n=NUMBER[&format=jpeg|png]");
    const ImageFormat image = format == "png" ? ImageFormat::kPng : ImageFormat::kJpeg;
    const Precision precision = image == ImageFormat::kPng ? Precision::kExact : Precision::kQuick;
    Send(res, [&]() -> std::optional<Reply> {
      if (const auto kept = pictures.Find(*n, image)) return *kept;
      uint64_t generation = 0;
      const auto asked = Clock::now();
      Clock::time_point rendering;
      const std::optional<Picture> picture = worker.Run(Lane::kPicture, [&, n, precision] {
        rendering = Clock::now();
        generation = pictures.Generation();  // on the worker, where no reload runs meanwhile
        return session.Frame(*n, precision);
      });
      if (!picture) return std::nullopt;
      const auto encoding = Clock::now();
      const auto reply = std::make_shared<const Reply>(EncodePicture(*picture, image));
      pictures.Keep(generation, *n, image, reply);
      // Where a picture's time went, for the browser's resource timing; the kept copy has none.
      Reply sent = *reply;
      sent.headers.emplace_back("Server-Timing", "queue;dur=" + Milliseconds(rendering - asked) +
                                                     ", render;dur=" + Milliseconds(encoding - rendering) +
                                                     ", encode;dur=" + Milliseconds(Clock::now() - encoding));
      return sent;
    });
  });
  http.Get("/sync", [this](const Request& req, Response& res) {
    const std::optional<int64_t> n = Number(req, "n", 0);
    if (!n) return Answer(res, 400, "sync?n=FRAME");
    Send(res, [&] { return worker.Run(Lane::kSync, [this, n] { return session.Sync(*n); }); });
  });
  http.Get("/sound", [this](const Request& req, Response& res) {
    const std::optional<int64_t> start = Number(req, "start", 0), count = Number(req, "count", 1);
    if (!start || !count) return Answer(res, 400, "sound?start=FRAME&count=FRAMES");
    Send(res, [&] { return worker.Run(Lane::kSound, [this, start, count] { return session.Sound(*start, *count); }); });
  });
}

PreviewServer::PreviewServer(PreviewScript script, int port) : state_(std::make_unique<State>(std::move(script))) {
  State& s = *state_;
  s.Route();
  s.port = port == 0 ? s.http.bind_to_any_port("127.0.0.1") : (s.http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (s.port <= 0)
    throw IoError("cannot listen on 127.0.0.1" + (port == 0 ? std::string() : ":" + std::to_string(port)) +
                  ": the port is taken or not allowed");
  s.page = PreviewPage();
}

PreviewServer::~PreviewServer() = default;

std::string PreviewServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->token;
}

int PreviewServer::Port() const { return state_->port; }

void PreviewServer::Serve() {
  State& s = *state_;
  {
    const std::lock_guard lock(s.mutex);
    if (s.stopping) return;
    s.serving = true;
  }
  s.http.listen_after_bind();
  const std::lock_guard lock(s.mutex);
  s.serving = false;
  s.served_changed.notify_all();
}

void PreviewServer::Stop() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.stopping = true;
  // Serve may have begun without its socket listening yet, when stopping the server does nothing: ask
  // again until it has returned.
  while (s.serving) {
    s.http.stop();
    s.served_changed.wait_for(lock, std::chrono::milliseconds(10));
  }
}

}  // namespace frameserve
