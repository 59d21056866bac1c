#include "frameserver/preview/server.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "frameserver/env/errors.h"
#include "frameserver/preview/access.h"
#include "frameserver/preview/http_server.h"
#include "frameserver/preview/page.h"
#include "frameserver/preview/picture_cache.h"
#include "frameserver/preview/render_worker.h"

namespace frameserve {
namespace {

// Pictures kept for steps back: some 150 1080p JPEGs, or a dozen PNGs.
constexpr size_t kPictureCacheBytes = size_t{64} << 20;

using Clock = std::chrono::steady_clock;

// What make replies: nullopt when a newer request took this one's place or the preview stopped first,
// 500 with the error's line when it throws.
template <typename Make>
Reply Sent(RenderWorker& worker, Make make) {
  try {
    std::optional<Reply> reply = make();
    if (reply) return std::move(*reply);
    return worker.Stopped() ? TextReply(503, "the preview has stopped") : TextReply(409, "superseded by a newer request");
  } catch (...) {
    return TextReply(500, ErrorLine(std::current_exception()));
  }
}

// A whole number parameter; absent gives fallback, a number too large for 64 bits the nearest that
// fits (frames are clamped later), anything else nullopt.
std::optional<int64_t> Number(const HttpRequest& req, const char* name, int64_t fallback) {
  const auto found = req.query.find(name);
  if (found == req.query.end()) return fallback;
  const std::string& text = found->second;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (error == std::errc::result_out_of_range)
    return text.starts_with('-') ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::string QueryValue(const HttpRequest& req, const char* name) {
  const auto found = req.query.find(name);
  return found == req.query.end() ? std::string() : found->second;
}

std::string Milliseconds(Clock::duration span) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double, std::milli>(span).count());
  return text;
}

}  // namespace

struct PreviewServer::State {
  State(PreviewScript script, int port)
      : session(std::move(script)), http(port, [this](const HttpRequest& req) { return Answer(req); }) {}

  // Both live as long as the worker, which may still run a job of theirs after Stop.
  PreviewSession session;
  PictureCache pictures{kPictureCacheBytes};
  RenderWorker worker;
  HttpServer http;  // after what its handler uses; its connections are closed before those go
  const std::string token = NewToken();
  const std::shared_ptr<const std::string> page = std::make_shared<const std::string>(PreviewPage());

  // The connections' threads may be waiting for the worker: let go of them before they are joined.
  ~State() { worker.Stop(); }

  Reply Answer(const HttpRequest& req);
  Reply FrameReply(const HttpRequest& req);
  Reply SoundReply(const HttpRequest& req, bool peaks);
};

Reply PreviewServer::State::Answer(const HttpRequest& req) {
  const int refusal = Refusal({req.method, req.host, QueryValue(req, "token")}, token, http.Port());
  if (refusal != 0) {
    Reply reply = TextReply(refusal, refusal == 405 ? "only GET and HEAD are served" : "forbidden");
    if (refusal == 405) reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  if (req.path == "/") {
    Reply reply;
    reply.body = page;
    reply.content_type = "text/html; charset=utf-8";
    reply.headers.emplace_back("Content-Security-Policy", kPageSecurityPolicy);
    return reply;
  }
  if (req.path == "/info")
    return Sent(worker, [this] { return worker.Run(Lane::kInfo, [this] { return session.Info(); }); });
  if (req.path == "/reload") {
    return Sent(worker, [this] {
      return worker.Run(Lane::kReload, [this] {
        Reply reply = session.Reload();
        pictures.NewGeneration();
        return reply;
      });
    });
  }
  if (req.path == "/frame") return FrameReply(req);
  if (req.path == "/sound") return SoundReply(req, false);
  if (req.path == "/peaks") return SoundReply(req, true);
  return TextReply(404, "not found");
}

Reply PreviewServer::State::FrameReply(const HttpRequest& req) {
  const std::optional<int64_t> n = Number(req, "n", 0), width = Number(req, "width", 0),
                               height = Number(req, "height", 0);
  const std::string format = req.query.contains("format") ? QueryValue(req, "format") : "jpeg";
  if (!n || !width || !height || (format != "jpeg" && format != "png"))
    return TextReply(400, "frame?n=NUMBER[&format=jpeg|png][&width=W&height=H]");
  const ImageFormat image = format == "png" ? ImageFormat::kPng : ImageFormat::kJpeg;
  const Precision precision = image == ImageFormat::kPng ? Precision::kExact : Precision::kQuick;
  // A quick picture is scaled to fit the box asked for; the exact one is always whole.
  const int w = image == ImageFormat::kPng ? 0 : static_cast<int>(std::clamp<int64_t>(*width, 0, 1 << 16));
  const int h = image == ImageFormat::kPng ? 0 : static_cast<int>(std::clamp<int64_t>(*height, 0, 1 << 16));
  return Sent(worker, [&]() -> std::optional<Reply> {
    const PictureKey key{*n, image, w, h};
    if (const auto kept = pictures.Find(key)) return *kept;
    struct Rendered {
      Picture picture;
      uint64_t generation;
      Clock::time_point started;
    };
    const auto asked = Clock::now();
    std::optional<Rendered> rendered = worker.Run(Lane::kPicture, [this, n, precision, w, h] {
      const auto started = Clock::now();
      // Read on the worker, where no reload runs meanwhile.
      const uint64_t generation = pictures.Generation();
      return Rendered{session.Frame(*n, precision, w, h), generation, started};
    });
    if (!rendered) return std::nullopt;
    const auto encoding = Clock::now();
    Reply reply = EncodePicture(rendered->picture, image);
    pictures.Keep(rendered->generation, key, reply);
    // Where a picture's time went, for the browser's resource timing; the kept one has none.
    reply.headers.emplace_back("Server-Timing", "queue;dur=" + Milliseconds(rendered->started - asked) +
                                                    ", render;dur=" + Milliseconds(encoding - rendered->started) +
                                                    ", encode;dur=" + Milliseconds(Clock::now() - encoding));
    return reply;
  });
}

Reply PreviewServer::State::SoundReply(const HttpRequest& req, bool peaks) {
  const std::optional<int64_t> start = Number(req, "start", 0), count = Number(req, "count", 1),
                               columns = Number(req, "columns", 0);
  if (!start || !count || !columns || (peaks && *columns <= 0))
    return TextReply(400, peaks ? "peaks?start=FRAME&count=FRAMES&columns=N" : "sound?start=FRAME&count=FRAMES");
  if (peaks) {
    return Sent(worker, [&] {
      return worker.Run(Lane::kPeaks, [this, start, count, columns] {
        return session.PeaksOf(*start, *count, *columns);
      });
    });
  }
  return Sent(worker, [&] { return worker.Run(Lane::kSound, [this, start, count] { return session.Sound(*start, *count); }); });
}

PreviewServer::PreviewServer(PreviewScript script, int port)
    : state_(std::make_unique<State>(std::move(script), port)) {}

PreviewServer::~PreviewServer() = default;

std::string PreviewServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(state_->http.Port()) + "/?token=" + state_->token;
}

int PreviewServer::Port() const { return state_->http.Port(); }

void PreviewServer::Serve() { state_->http.Serve(); }

void PreviewServer::Stop() {
  state_->worker.Stop();
  state_->http.Stop();
}

bool PreviewServer::Finish(std::chrono::milliseconds limit) { return state_->worker.AwaitIdle(limit); }

}  // namespace frameserve
