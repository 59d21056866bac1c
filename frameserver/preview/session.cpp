/*
 * Holds the loaded clip and turns the page's requests on it into replies. Frames are converted to
 * RGB and encoded as JPEG or PNG, audio windows are sent as WAV or as column peaks in JSON, and
 * the clip's properties as JSON. Load replaces the clip, and Reload turns a failed load into the
 * error line that Info, Unavailable and NoAudio then report. Sound and PeaksOf share ReadWindow,
 * which clamps the frame window and asks the clip only for samples inside it.
 */
#include "frameserver/preview/session.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/pictures/jpeg_encoder.h"
#include "frameserver/pictures/png_encoder.h"
#include "frameserver/preview/peaks.h"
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

// The largest size of the clip's shape that fits width x height, never larger than the clip.
std::pair<int, int> FittedSize(const VideoInfo& vi, int width, int height) {
  // Zero, a negative value or more than the clip's size each mean the clip's own dimension.
  if (width <= 0 || width > vi.width) width = vi.width;
  if (height <= 0 || height > vi.height) height = vi.height;
  // Compares shapes by cross-multiplying in 64 bits and shrinks whichever side overshoots,
  // rounding to nearest. For 1920x1080 into 640x640, 691200 is not more than 1228800, so height
  // becomes (691200+960)/1920 = 360.
  if (int64_t{width} * vi.height > int64_t{height} * vi.width) {
    width = static_cast<int>(std::max<int64_t>(1, (int64_t{height} * vi.width + vi.height / 2) / vi.height));
  } else {
    height = static_cast<int>(std::max<int64_t>(1, (int64_t{width} * vi.height + vi.width / 2) / vi.width));
  }
  return {width, height};
}

}  // namespace

Reply EncodePicture(const Picture& picture, ImageFormat format) {
  // A refusal goes out as it is, without an X-Frame header.
  if (picture.refusal) return *picture.refusal;
  Reply reply;
  if (format == ImageFormat::kPng) {
    reply.SetBody(EncodePng(*picture.rgb));
    reply.content_type = "image/png";
  } else {
    // EncodePicture runs on connection threads, so each thread gets and reuses its own encoder.
    thread_local JpegEncoder encoder;
    reply.SetBody(encoder.Encode(*picture.rgb));
    reply.content_type = "image/jpeg";
  }
  reply.headers.emplace_back("X-Frame", std::to_string(picture.frame));
  return reply;
}

PreviewSession::PreviewSession(PreviewScript script) : script_(std::move(script)) { Load(); }

void PreviewSession::Load() {
  // Both converters were built from the old clip's VideoInfo and properties.
  exact_.reset();
  quick_.reset();
  clip_ = {};  // the old clip goes before the new one is made: two decoders of a film need not coexist
  clip_ = script_.load();
  // Cleared only after a load succeeds; a throwing load leaves the clip and converters empty.
  error_.clear();
}

Reply PreviewSession::Info() {
  Reply reply;
  reply.content_type = "application/json";
  const std::string file = script_.file.empty() ? "null" : JsonString(script_.file);
  if (clip_.clip) {
    const VideoInfo& vi = clip_.clip->GetVideoInfo();
    const ClipProperties& properties = clip_.properties;
    reply.SetBody("{\"info\": " + script_.info_json(vi, properties) +
                  ", \"text\": " + JsonString(script_.info_text(vi, properties)) +
                  ", \"error\": null, \"file\": " + file + "}");
  } else {
    reply.SetBody("{\"info\": null, \"text\": \"\", \"error\": " + JsonString(error_) + ", \"file\": " + file + "}");
  }
  return reply;
}

Reply PreviewSession::Reload() {
  try {
    Load();
  } catch (...) {
    error_ = ErrorLine(std::current_exception());
    // A failed reload leaves no clip, so every later request is refused with this line until a
    // reload succeeds.
    clip_ = {};
  }
  return Info();
}

std::optional<Reply> PreviewSession::Unavailable(bool has_it, const char* what) const {
  // No clip gives 503 carrying the load error; a clip lacking the stream gives 404.
  if (!clip_.clip) return TextReply(503, error_);
  if (!has_it) return TextReply(404, std::string("the clip has no ") + what);
  return std::nullopt;
}

std::optional<Reply> PreviewSession::NoAudio() const {
  if (auto refused = Unavailable(clip_.clip && clip_.clip->GetVideoInfo().HasAudio(), "audio")) return refused;
  // ReadWindow multiplies by fps_numerator to count frames into samples, so a zero rate is refused
  // before it gets there.
  if (clip_.clip->GetVideoInfo().fps_numerator == 0)
    return TextReply(404, "the clip has no frame rate to count its audio in frames");
  return std::nullopt;
}

Picture PreviewSession::Frame(int64_t frame, Precision precision, int width, int height) {
  Picture picture;
  picture.refusal = Unavailable(clip_.clip && clip_.clip->GetVideoInfo().HasVideo(), "video");
  if (picture.refusal) return picture;
  const VideoInfo& vi = clip_.clip->GetVideoInfo();
  // Out-of-range frames are clamped: -5 shows frame 0, and any n past the end shows the last
  // frame.
  picture.frame = static_cast<int>(std::clamp<int64_t>(frame, 0, vi.num_frames - 1));
  // Only the quick look is scaled: the exact one is the frame as a render writes it.
  const auto [w, h] = precision == Precision::kExact ? std::pair(vi.width, vi.height) : FittedSize(vi, width, height);
  std::optional<RgbConverter>& converter = precision == Precision::kExact ? exact_ : quick_;
  // A converter is rebuilt only when the asked size changes, such as when the browser's box is
  // resized.
  if (converter && (converter->Width() != w || converter->Height() != h)) converter.reset();
  if (!converter) converter.emplace(vi, clip_.properties, precision, w, h);
  // The clone gives the picture its own reference, so it outlives the converter's next Convert;
  // av_frame_clone returns null when it cannot allocate.
  picture.rgb.reset(av_frame_clone(&converter->Convert(clip_.clip->GetFrame(picture.frame, script_.env))));
  if (!picture.rgb) throw std::bad_alloc();
  return picture;
}

PreviewSession::Window PreviewSession::ReadWindow(int64_t first, int64_t count, std::string& out, size_t offset) {
  const VideoInfo& vi = clip_.clip->GetVideoInfo();
  const int64_t max_samples = int64_t{kMaxSoundSeconds} * vi.audio_samples_per_second;
  // The cap counts samples: a frame may last any time (at 1/1000 fps, 1000 s). Frames far outside the
  // clip hold only silence; keeping first near it keeps the sums in range.
  const int64_t max_frames = std::max<int64_t>(1, int64_t{kMaxSoundSeconds} * vi.fps_numerator / vi.fps_denominator + 1);
  count = std::clamp<int64_t>(count, 1, max_frames);
  // A window may start up to count frames before 0, or at the clip's end, so it can be all silence
  // yet stays near the clip. With count 3, first -100 becomes -3.
  first = std::clamp<int64_t>(first, -count, vi.num_frames);
  const int64_t start = FrameStartSample(vi, first);
  // The sample count is capped too, whatever the frame count allowed.
  const int64_t samples = std::min(FrameStartSample(vi, first + count) - start, max_samples);
  // The bytes before offset are left for the caller; Sound puts the WAV header there.
  out.resize(offset + static_cast<size_t>(samples * SampleBytes(vi)));
  // Only the part inside the clip is asked of it; sources differ in what they give past their ends.
  ServeAudio(out.data() + offset, start, samples, 0, vi.num_audio_samples, vi,
             [&](uint8_t* to, int64_t from, int64_t n) { clip_.clip->GetAudio(to, from, n, script_.env); });
  return {first, start, samples};
}

Reply PreviewSession::Sound(int64_t first, int64_t count) {
  if (auto refused = NoAudio()) return *refused;
  const VideoInfo& vi = clip_.clip->GetVideoInfo();
  std::string wav;
  // Room is reserved by measuring a header built for zero data bytes. The real header, with the
  // window's data length, overwrites that room once the samples are read.
  const size_t header_size = WavHeader(vi, 0).size();
  const Window window = ReadWindow(first, count, wav, header_size);
  const std::vector<uint8_t> header = WavHeader(vi, static_cast<uint64_t>(window.samples * SampleBytes(vi)));
  std::copy(header.begin(), header.end(), wav.begin());
  if (wav.size() & 1) wav += '\0';  // chunks end on an even byte
  Reply reply;
  reply.content_type = "audio/wav";
  reply.SetBody(std::move(wav));
  reply.headers.emplace_back("X-Frame", std::to_string(window.first_frame));
  return reply;
}

Reply PreviewSession::PeaksOf(int64_t first, int64_t count, int64_t columns) {
  if (auto refused = NoAudio()) return *refused;
  std::string audio;
  const Window window = ReadWindow(first, count, audio, 0);
  // The column count is clamped to 1 through kMaxPeakColumns before it is narrowed to int.
  const Peaks peaks = ColumnPeaks(reinterpret_cast<const uint8_t*>(audio.data()), window.samples,
                                  clip_.clip->GetVideoInfo(),
                                  static_cast<int>(std::clamp<int64_t>(columns, 1, kMaxPeakColumns)));
  Reply reply;
  reply.content_type = "application/json";
  reply.SetBody(PeaksJson(peaks));
  reply.headers.emplace_back("X-Frame", std::to_string(window.first_frame));
  return reply;
}

}  // namespace frameserve
