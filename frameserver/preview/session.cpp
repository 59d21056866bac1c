#include "frameserver/preview/session.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "frameserver/preview/jpeg_encoder.h"
#include "frameserver/writers/wav_writer.h"
#include "host/audio_math.h"
#include "host/audio_span.h"

namespace frameserve {
namespace {

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      json += "\\u00";
      json += kHex[c >> 4];
      json += kHex[c & 15];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

Reply Failure(int status, std::string text) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(text);
  return reply;
}

}  // namespace

Reply EncodePicture(const Picture& picture, ImageFormat format) {
  if (picture.refusal) return *picture.refusal;
  Reply reply;
  if (format == ImageFormat::kPng) {
    const std::vector<uint8_t> png = EncodePng(*picture.rgb);
    reply.body.assign(png.begin(), png.end());
    reply.content_type = "image/png";
  } else {
    reply.body = JpegEncoder().Encode(*picture.rgb);
    reply.content_type = "image/jpeg";
  }
  reply.headers.emplace_back("X-Frame", std::to_string(picture.frame));
  return reply;
}

PreviewSession::PreviewSession(PreviewScript script) : script_(std::move(script)) { Load(); }

void PreviewSession::Load() {
  exact_.reset();
  quick_.reset();
  clip_ = {};  // the old clip goes before the new one is made: two decoders of a film need not coexist
  clip_ = script_.load();
  error_.clear();
}

Reply PreviewSession::Info() {
  Reply reply;
  reply.content_type = "application/json";
  if (clip_.clip) {
    const VideoInfo& vi = clip_.clip->GetVideoInfo();
    const ClipProperties& properties = clip_.properties;
    reply.body = "{\"info\": " + script_.info_json(vi, properties) +
                 ", \"text\": " + JsonString(script_.info_text(vi, properties)) +
                 ", \"error\": null}";
  } else {
    reply.body = "{\"info\": null, \"text\": \"\", \"error\": " + JsonString(error_) + "}";
  }
  return reply;
}

Reply PreviewSession::Reload() {
  try {
    Load();
  } catch (const std::bad_alloc&) {
    error_ = script_.error_line("out of memory");
  } catch (const std::exception& error) {
    error_ = script_.error_line(error.what());
  } catch (...) {
    error_ = script_.error_line("failed with an error of unknown kind");
  }
  if (!error_.empty()) clip_ = {};
  return Info();
}

std::optional<Reply> PreviewSession::Unavailable(bool has_it, const char* what) const {
  if (!clip_.clip) return Failure(503, error_);
  if (!has_it) return Failure(404, std::string("the clip has no ") + what);
  return std::nullopt;
}

Picture PreviewSession::Frame(int64_t frame, Precision precision) {
  Picture picture;
  const PClip& clip = clip_.clip;
  picture.refusal = Unavailable(clip && clip->GetVideoInfo().HasVideo(), "video");
  if (picture.refusal) return picture;
  picture.frame = static_cast<int>(std::clamp<int64_t>(frame, 0, clip->GetVideoInfo().num_frames - 1));
  std::optional<RgbConverter>& converter = precision == Precision::kExact ? exact_ : quick_;
  if (!converter) converter.emplace(clip->GetVideoInfo(), clip_.properties, precision);
  picture.rgb.reset(av_frame_clone(&converter->Convert(clip->GetFrame(picture.frame, script_.env))));
  if (!picture.rgb) throw std::bad_alloc();
  return picture;
}

Reply PreviewSession::Sound(int64_t first, int64_t count) {
  const PClip& clip = clip_.clip;
  if (auto refused = Unavailable(clip && clip->GetVideoInfo().HasAudio(), "audio")) return *refused;
  const VideoInfo& vi = clip->GetVideoInfo();
  if (vi.fps_numerator == 0) return Failure(404, "the clip has no frame rate to count its audio in frames");
  // Frames far outside the clip hold only silence; keeping first near it keeps the sums in range.
  const int64_t max_frames = std::max<int64_t>(1, int64_t{kMaxSoundSeconds} * vi.fps_numerator / vi.fps_denominator);
  count = std::clamp<int64_t>(count, 1, max_frames);
  first = std::clamp<int64_t>(first, -count, vi.num_frames);
  const int64_t start = FrameStartSample(vi, first);
  const int64_t samples = FrameStartSample(vi, first + count) - start;
  const int64_t bytes = samples * SampleBytes(vi);
  const std::vector<uint8_t> header = WavHeader(vi, static_cast<uint64_t>(bytes));

  Reply reply;
  reply.content_type = "audio/wav";
  reply.body.assign(header.begin(), header.end());
  reply.body.resize(header.size() + static_cast<size_t>(bytes));
  // Only the part inside the clip is asked of it; sources differ in what they give past their ends.
  ServeAudio(reply.body.data() + header.size(), start, samples, 0, vi.num_audio_samples, vi,
             [&](uint8_t* out, int64_t from, int64_t n) { clip->GetAudio(out, from, n, script_.env); });
  if (reply.body.size() & 1) reply.body += '\0';  // chunks end on an even byte
  reply.headers.emplace_back("X-Frame", std::to_string(first));
  return reply;
}

}  // namespace frameserve
