// The preview server in this process, on a synthetic clip, asked as a browser and as a stranger would.
#include "frameserver/preview/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <png.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/script/interpreter.h"
#include "frameserver/sources/sources.h"
#include "frameserver/writers/render.h"
#include "host/audio_math.h"

namespace {

using frameserve::PreviewScript;
using frameserve::PreviewServer;

// 30000/1001 fps at 44.1 kHz: frames hold a fractional number of samples, so a window's length is
// only right when counted as the tool counts it.
constexpr const char* kClip =
    "TestSource(width=64, height=48, frames=20, fps_numerator=30000, fps_denominator=1001, audio_rate=44100)";

class PreviewServerTest : public ::testing::Test {
 protected:
  PreviewServerTest() {
    frameserve::RegisterSources(env_);
    PreviewScript script{&env_,
                         [this] {
                           if (script_text_ == kNeverOpens) {
                             opening_.set_value();
                             never_opened_.wait();
                           }
                           const frameserve::ScriptValue value = frameserve::RunScript(env_, script_text_);
                           if (!value.IsClip()) throw frameserve::ScriptError("the script's value is not a clip");
                           return value.ToHostClip();
                         },
                         [](const VideoInfo& vi, const frameserve::ClipProperties&) {
                           return "width: " + std::to_string(vi.width) + "\n";
                         },
                         [](const VideoInfo& vi, const frameserve::ClipProperties&) {
                           return "{\"num_frames\": " + std::to_string(vi.num_frames) + "}";
                         },
                         "clip.fsc"};
    server_ = std::make_unique<PreviewServer>(std::move(script), 0);
    serving_ = std::thread([this] { server_->Serve(); });
    const std::string address = server_->Address();
    token_ = address.substr(address.find("token=") + 6);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
  }
  ~PreviewServerTest() override {
    server_->Stop();
    if (serving_.joinable()) serving_.join();
  }

  std::string Path(const std::string& path, const std::string& query = "") const {
    return path + "?token=" + token_ + (query.empty() ? "" : "&" + query);
  }
  httplib::Result Get(const std::string& path, const std::string& query = "") {
    return client_->Get(Path(path, query).c_str());
  }
  // Sends bytes on a connection of its own and closes it without reading the answer.
  void SendAndHangUp(const std::string& bytes) const {
    const int fd = Connect();
    EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  // A connection of its own, its reads bounded by a timeout so a server that never answers fails the
  // test rather than hanging it.
  int Connect() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server_->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    const timeval timeout{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
  }
  // Everything the server sends until it closes the connection.
  static std::string ReadToEnd(int fd) {
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) got.append(chunk, static_cast<size_t>(n));
    return got;
  }
  std::string Head(const std::string& line) const {
    return line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->Port()) + "\r\n";
  }
  VideoInfo Clip() {
    return frameserve::RunScript(env_, kClip).AsClip()->GetVideoInfo();
  }

  frameserve::ScriptEnvironment env_;
  static constexpr const char* kNeverOpens = "a script that never finishes opening";
  std::string script_text_ = kClip;
  std::promise<void> opening_;
  std::promise<void> release_;
  std::shared_future<void> never_opened_ = release_.get_future().share();
  std::unique_ptr<PreviewServer> server_;
  std::thread serving_;
  std::string token_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(PreviewServerTest, AddressIsOnLoopbackWithItsToken) {
  const std::string address = server_->Address();
  EXPECT_EQ(address, "http://127.0.0.1:" + std::to_string(server_->Port()) + "/?token=" + token_);
  EXPECT_EQ(token_.size(), 32u);
}

TEST_F(PreviewServerTest, RefusesStrangersOnEveryPath) {
  const std::string port = std::to_string(server_->Port());
  for (const char* path : {"/", "/info", "/frame", "/sound", "/reload", "/nothing"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(client_->Get(path)->status, 403);
    EXPECT_EQ(client_->Get(std::string(path) + "?token=" + std::string(32, '0'))->status, 403);
    EXPECT_EQ(client_->Get(Path(path).c_str(), {{"Host", "rebound.example:" + port}})->status, 403);
    EXPECT_EQ(client_->Post(Path(path).c_str(), "x", "text/plain")->status, 405);
  }
  const auto page = Get("/");
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("id=\"frame-number\""), std::string::npos);
  EXPECT_EQ(page->body.find("/* page.js */"), std::string::npos) << "the script is inlined";
  EXPECT_EQ(Get("/nothing")->status, 404);
  const auto head = client_->Head(Path("/frame", "n=3").c_str());
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
}

TEST_F(PreviewServerTest, FramesAreClampedToTheClip) {
  struct Case {
    const char* n;
    const char* frame;
  };
  for (const Case c : {Case{"0", "0"}, Case{"7", "7"}, Case{"19", "19"}, Case{"20", "19"}, Case{"-4", "0"},
                       Case{"99999999999999999999999", "19"}, Case{"-99999999999999999999999", "0"}}) {
    SCOPED_TRACE(c.n);
    const auto res = Get("/frame", std::string("n=") + c.n);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("X-Frame"), c.frame);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(res->body.substr(0, 3), "\xFF\xD8\xFF");
  }
  for (const char* bad : {"n=", "n=3x", "n=0x10", "n=1&format=gif"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Get("/frame", bad)->status, 400);
  }
}

// The PNG is the pixel-exact look: the same bytes a render of that frame to .png writes.
TEST_F(PreviewServerTest, PngIsTheRenderedFrame) {
  const auto res = Get("/frame", "n=5&format=png");
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("preview-frame-" + std::to_string(getpid()) + ".png");
  frameserve::RenderOptions options;
  options.start = 5;
  frameserve::Render(frameserve::RunScript(env_, kClip).AsClip(), env_, out, options);
  std::ifstream file(out, std::ios::binary);
  const std::string rendered((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  EXPECT_EQ(res->body, rendered);
}

// RGB of the middle pixel of a JPEG or a PNG.
std::array<int, 3> MiddlePixel(const std::string& image, bool png) {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  if (png) {
    png_image read = {};
    read.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&read, bytes, image.size()));
    read.format = PNG_FORMAT_RGB;
    width = static_cast<int>(read.width);
    height = static_cast<int>(read.height);
    rgb.resize(PNG_IMAGE_SIZE(read));
    EXPECT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr));
  } else {
    const tjhandle jpeg = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    EXPECT_EQ(tjDecompressHeader3(jpeg, bytes, image.size(), &width, &height, &subsampling, &colourspace), 0);
    rgb.resize(size_t{3} * width * height);
    EXPECT_EQ(tjDecompress2(jpeg, bytes, image.size(), rgb.data(), width, 0, height, TJPF_RGB, 0), 0);
    tjDestroy(jpeg);
  }
  const size_t at = 3 * (size_t{static_cast<size_t>(height / 2)} * width + width / 2);
  return {rgb.at(at), rgb.at(at + 1), rgb.at(at + 2)};
}

// A BT.709 clip made from RGB (0, 192, 0): ffmpeg shows it as (0, 191, 0); read as BT.601 it would be
// (15, 225, 6). Both pictures of the preview read it by the clip's own matrix.
TEST_F(PreviewServerTest, PicturesShowTheClipsColoursAsFfmpegDoes) {
  const std::filesystem::path clip =
      std::filesystem::temp_directory_path() / ("preview-green709-" + std::to_string(getpid()) + ".mp4");
  const std::string make = "ffmpeg -v error -y -f lavfi -i color=c=0x00C000:size=64x48:duration=0.2 "
                           "-vf scale=out_color_matrix=bt709:out_range=tv -colorspace bt709 -color_primaries bt709 "
                           "-color_trc bt709 -c:v libx264 -pix_fmt yuv420p '" + clip.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  script_text_ = "MediaSource(\"" + clip.string() + "\")";
  EXPECT_NE(Get("/reload")->body.find("\"error\": null"), std::string::npos);
  for (const bool png : {false, true}) {
    SCOPED_TRACE(png ? "PNG" : "JPEG");
    const auto res = Get("/frame", png ? "n=0&format=png" : "n=0");
    ASSERT_EQ(res->status, 200);
    const std::array<int, 3> rgb = MiddlePixel(res->body, png);
    EXPECT_NEAR(rgb[0], 0, 3);
    EXPECT_NEAR(rgb[1], 191, 3);
    EXPECT_NEAR(rgb[2], 0, 3);
  }
  std::filesystem::remove(clip);
}

int ImageWidth(const std::string& image, bool png) {
  if (png) {  // IHDR's width, big-endian, after the signature and the chunk's length and type
    const auto at = [&image](size_t i) { return static_cast<int>(static_cast<unsigned char>(image.at(i))); };
    return at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19);
  }
  const tjhandle jpeg = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  EXPECT_EQ(tjDecompressHeader3(jpeg, reinterpret_cast<const unsigned char*>(image.data()), image.size(), &width,
                                &height, &subsampling, &colourspace),
            0);
  tjDestroy(jpeg);
  return width;
}

// Pictures already sent are kept for steps back; once the script has run again none of them is served.
TEST_F(PreviewServerTest, AReloadNeverServesAPictureOfTheOldScript) {
  for (const bool png : {false, true}) {
    SCOPED_TRACE(png ? "PNG" : "JPEG");
    script_text_ = kClip;
    ASSERT_EQ(Get("/reload")->status, 200);
    const std::string query = png ? "n=3&format=png" : "n=3";
    const std::string before = Get("/frame", query)->body;
    EXPECT_EQ(ImageWidth(before, png), 64);
    EXPECT_EQ(Get("/frame", query)->body, before) << "asked again, the same picture";

    script_text_ = "TestSource(width=32, height=48, frames=20)";
    EXPECT_EQ(Get("/frame", query)->body, before) << "the script is read again only when reloaded";
    ASSERT_EQ(Get("/reload")->status, 200);
    const auto after = Get("/frame", query);
    ASSERT_EQ(after->status, 200);
    EXPECT_EQ(after->get_header_value("X-Frame"), "3");
    EXPECT_EQ(ImageWidth(after->body, png), 32);
  }
}

TEST_F(PreviewServerTest, SoundIsTheWindowsAudioAsWav) {
  const VideoInfo vi = Clip();
  const PClip clip = frameserve::RunScript(env_, kClip).AsClip();
  struct Case {
    int first;
    int count;
  };
  // Inside the clip, reaching before its start, and past its end: the parts outside are silence.
  for (const Case c : {Case{5, 5}, Case{-2, 5}, Case{17, 5}}) {
    SCOPED_TRACE(c.first);
    const auto res = Get("/sound", "start=" + std::to_string(c.first) + "&count=" + std::to_string(c.count));
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "audio/wav");
    const int64_t start = FrameStartSample(vi, c.first);
    const int64_t samples = FrameStartSample(vi, c.first + c.count) - start;
    const std::string& wav = res->body;
    ASSERT_GE(wav.size(), 44u);
    uint32_t data_bytes = 0;
    std::memcpy(&data_bytes, wav.data() + 40, 4);
    EXPECT_EQ(data_bytes, samples * 4) << "16-bit stereo";
    ASSERT_GE(wav.size(), 44 + data_bytes);
    std::string expected(static_cast<size_t>(samples * 4), '\0');
    const int64_t inside = std::max<int64_t>(start, 0), end = std::min(start + samples, vi.num_audio_samples);
    clip->GetAudio(expected.data() + (inside - start) * 4, inside, end - inside, &env_);
    EXPECT_EQ(wav.substr(44, data_bytes), expected);
  }
  EXPECT_EQ(Get("/sound", "start=1&count=many")->status, 400);
}

TEST_F(PreviewServerTest, ABrokenScriptIsReportedUntilMended) {
  script_text_ = "TestSource(\nBogus()";
  const auto broken = Get("/reload");
  ASSERT_EQ(broken->status, 200);
  EXPECT_NE(broken->body.find("\"info\": null"), std::string::npos) << broken->body;
  EXPECT_NE(broken->body.find("\"error\": \"frameserve: line "), std::string::npos) << broken->body;
  const auto frame = Get("/frame", "n=1");
  EXPECT_EQ(frame->status, 503);
  EXPECT_TRUE(frame->body.starts_with("frameserve: line ")) << frame->body;

  script_text_ = kClip;
  const auto mended = Get("/reload");
  EXPECT_EQ(mended->body, "{\"info\": {\"num_frames\": 20}, \"text\": \"width: 64\\u000a\", \"error\": null, "
                          "\"file\": \"clip.fsc\"}");
  EXPECT_EQ(Get("/frame", "n=1")->status, 200);
}

TEST_F(PreviewServerTest, SurvivesMalformedRequestsAndClientsThatLeave) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->Port()) + "\r\n";
  SendAndHangUp("GARBAGE\r\n\r\n");
  SendAndHangUp("GET /frame?token=" + token_ + "&n=%zz HTTP/1.1\r\n" + host + "\r\n");
  SendAndHangUp("GET " + std::string(100000, 'a') + " HTTP/1.1\r\n\r\n");
  SendAndHangUp("GET /frame?token=" + token_ + "&n=1&format=png HTTP/1.1\r\n" + host);  // headers never end
  // Asked for a large reply, gone before it is sent.
  for (int i = 0; i < 4; ++i)
    SendAndHangUp("GET /sound?token=" + token_ + "&start=0&count=600 HTTP/1.1\r\n" + host + "\r\n");
  const auto after = Get("/frame", "n=2");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_EQ(after->get_header_value("X-Frame"), "2");
}

// Bodies and floods of headers are refused from the head alone: the answer comes before the body or the
// rest of the flood is sent, and the connection is closed so that nothing of them is read as a request.
TEST_F(PreviewServerTest, RefusesBodiesAndHeaderFloodsBeforeReadingThem) {
  const std::string path = "GET /info?token=" + token_;
  struct Case {
    const char* name;
    std::string head;
    const char* status;
  };
  std::string many_headers = Head(path);
  for (int i = 0; i < 60; ++i) many_headers += "X-Header-" + std::to_string(i) + ": 1\r\n";
  const std::vector<Case> cases = {
      {"a body of 800 MB announced", Head(path) + "Content-Length: 800000000\r\n\r\n", "413"},
      {"a chunked body", Head(path) + "Transfer-Encoding: chunked\r\n\r\n", "413"},
      {"a POST from another page", Head("POST /info") + "Content-Length: 100000000\r\n\r\n", "405"},
      {"60 headers", many_headers + "\r\n", "431"},
      {"a head that never ends", many_headers, "431"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = Connect();
    std::string sent = c.head;
    // The never-ending head goes on until the server answers: 16 MiB at most, sent without waiting.
    if (sent.back() != '\n' || !sent.ends_with("\r\n\r\n")) {
      while (sent.size() < (size_t{16} << 20)) sent += "X-Flood: " + std::string(100, 'f') + "\r\n";
    }
    size_t at = 0;
    while (at < sent.size()) {
      const ssize_t n = send(fd, sent.data() + at, sent.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) break;  // the server took no more: it has answered and closed
      at += static_cast<size_t>(n);
    }
    const std::string reply = ReadToEnd(fd);
    close(fd);
    EXPECT_TRUE(reply.starts_with(std::string("HTTP/1.1 ") + c.status)) << reply.substr(0, 80);
    EXPECT_NE(reply.find("Connection: close"), std::string::npos);
    if (std::string(c.name) == "a head that never ends") {
      EXPECT_LT(at, sent.size()) << "the flood was read to its end";
    }
  }
  const auto after = Get("/info");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

// Strangers holding connections open, some silent, some sending a head a byte at a time, more of them
// than the server keeps at once: the owner's requests are still answered.
TEST_F(PreviewServerTest, OutlastsSlowAndIdleConnections) {
  std::vector<int> strangers;
  for (int i = 0; i < 80; ++i) {
    strangers.push_back(Connect());
    if (i % 2) send(strangers.back(), "GET / HTTP/1.1\r\nX-Slow: ", 25, MSG_NOSIGNAL);
  }
  for (int i = 0; i < 10; ++i) {
    const auto res = Get("/frame", "n=" + std::to_string(i));
    ASSERT_TRUE(res) << "request " << i;
    EXPECT_EQ(res->status, 200);
  }
  for (const int fd : strangers) close(fd);
}

// A burst of connections at once, as a page of many requests makes: none is reset or left unanswered.
TEST_F(PreviewServerTest, AnswersABurstOfConnections) {
  std::vector<std::future<int>> replies;
  for (int i = 0; i < 200; ++i) {
    replies.push_back(std::async(std::launch::async, [this] {
      const int fd = Connect();
      const std::string request = Head("GET /nothing?token=" + token_) + "Connection: close\r\n\r\n";
      send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      const std::string reply = ReadToEnd(fd);
      close(fd);
      return reply.starts_with("HTTP/1.1 404") ? 1 : 0;
    }));
  }
  int answered = 0;
  for (auto& reply : replies) answered += reply.get();
  EXPECT_EQ(answered, 200);
}

TEST_F(PreviewServerTest, ASecondServerOnTheSamePortFails) {
  PreviewScript script{&env_, [this] { return frameserve::RunScript(env_, kClip).AsClip(); },
                       nullptr, nullptr, ""};
  try {
    PreviewServer second(std::move(script), server_->Port());
    ADD_FAILURE() << "a second server listens on the port";
  } catch (const frameserve::IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot listen on 127.0.0.1:" + std::to_string(server_->Port()) +
                                             ": the port is taken");
  }
  EXPECT_EQ(Get("/info")->status, 200) << "the first one still answers all";
}

// Stopped while a reload never finishes opening its script: Serve returns at once, the requests
// waiting for the worker are let go of, and the server says the worker is still busy.
TEST_F(PreviewServerTest, StopsAtOnceDuringAReloadThatNeverEnds) {
  script_text_ = kNeverOpens;
  auto reload = std::async(std::launch::async, [this] { return Get("/reload"); });
  opening_.get_future().wait();
  auto info = std::async(std::launch::async, [this] { return Get("/info"); });
  server_->Stop();
  serving_.join();
  for (auto* request : {&reload, &info}) {
    const auto res = request->get();
    if (res) {
      EXPECT_EQ(res->status, 503);  // else refused, or closed unanswered
    }
  }
  EXPECT_FALSE(server_->Finish(std::chrono::milliseconds(10)));
  release_.set_value();
  EXPECT_TRUE(server_->Finish(std::chrono::hours(1)));
}

// At 1/1000 fps one frame lasts 1000 s: the minute a sound request is capped at counts samples.
TEST_F(PreviewServerTest, SoundIsCappedAtAMinuteOfSamples) {
  script_text_ = "TestSource(width=64, height=48, frames=3, fps_numerator=1, fps_denominator=1000)";
  ASSERT_EQ(Get("/reload")->status, 200);
  for (const char* query : {"start=0&count=1", "start=0&count=3", "start=-5&count=99999999999"}) {
    SCOPED_TRACE(query);
    const auto res = Get("/sound", query);
    ASSERT_EQ(res->status, 200);
    uint32_t data_bytes = 0;
    std::memcpy(&data_bytes, res->body.data() + 40, 4);
    EXPECT_EQ(data_bytes, 60u * 48000 * 4);
    EXPECT_EQ(res->body.size(), 44u + data_bytes);
  }
}

TEST_F(PreviewServerTest, PeaksAreAColumnsExtremesPerChannel) {
  const auto res = Get("/peaks", "start=3&count=5&columns=100");
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  EXPECT_TRUE(res->body.starts_with("{\"channels\": 2, \"columns\": 100, \"low\": [[")) << res->body.substr(0, 60);
  for (const char* bad : {"start=3&count=5", "start=3&count=5&columns=0", "start=x&count=5&columns=9"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Get("/peaks", bad)->status, 400);
  }
  script_text_ = "TestSource(width=64, height=48, frames=20, audio=false)";
  ASSERT_EQ(Get("/reload")->status, 200);
  const auto silent = Get("/peaks", "start=3&count=5&columns=100");
  EXPECT_EQ(silent->status, 404);
  EXPECT_EQ(silent->body, "the clip has no audio");
}

}  // namespace
