#include "frameserver/writers/encoders.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/samplefmt.h>
}

#include "frameserver/env/errors.h"
#include "frameserver/formats/picture_tags.h"
#include "frameserver/formats/sample_formats.h"

namespace frameserve {
namespace {

constexpr int kPcmFrameSamples = 4096;  // for encoders that take any frame size

std::string Kind(AVMediaType type) { return type == AVMEDIA_TYPE_VIDEO ? "video" : "audio"; }

const AVCodec* FindEncoder(const std::string& name, AVMediaType type) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  // As ffmpeg does, a format's own name ("h264") stands for its first encoder that is not experimental.
  if (const AVCodecDescriptor* format = avcodec_descriptor_get_by_name(name.c_str()); !codec && format)
    codec = avcodec_find_encoder(format->id);
  if (!codec) throw Error("there is no " + Kind(type) + " encoder named '" + name + "'");
  if (codec->type != type)
    throw Error("'" + name + "' is not " + (type == AVMEDIA_TYPE_VIDEO ? "a video" : "an audio") + " encoder");
  if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) {
    const AVCodec* usable = avcodec_find_encoder(codec->id);
    throw Error("the " + Kind(type) + " encoder '" + name + "' is experimental" +
                (usable && usable != codec ? std::string(": choose '") + usable->name + "'" : std::string()));
  }
  return codec;
}

// "48000, 24000 or 8000": a list as a sentence says it.
std::string OneOf(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
  return text;
}

// What in the encoder's set-up it may refuse, in words a user can act on; empty when it is none of the
// reasons we know. Told only when the encoder does refuse: FFmpeg itself says only "Invalid argument".
std::string Refusal(const AVCodec* codec, const AVCodecContext* c) {
  if (codec->type == AVMEDIA_TYPE_VIDEO) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(c->pix_fmt);
    const int w = 1 << format->log2_chroma_w, h = 1 << format->log2_chroma_h;
    if (c->width % w == 0 && c->height % h == 0) return "";
    return std::string("it writes ") + format->name + ", whose width must be a multiple of " + std::to_string(w) +
           " and height of " + std::to_string(h) + ", not " + std::to_string(c->width) + "x" +
           std::to_string(c->height);
  }
  std::vector<std::string> rates, counts;
  for (const int* r = codec->supported_samplerates; r && *r != 0; ++r) rates.push_back(std::to_string(*r));
  for (const AVChannelLayout* l = codec->ch_layouts; l && l->nb_channels != 0; ++l)
    counts.push_back(std::to_string(l->nb_channels));
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  const auto takes = [](const std::vector<std::string>& list, int value) {
    return list.empty() || std::find(list.begin(), list.end(), std::to_string(value)) != list.end();
  };
  if (!takes(rates, c->sample_rate)) return "it takes " + OneOf(rates) + " Hz, not " + std::to_string(c->sample_rate);
  if (!takes(counts, c->ch_layout.nb_channels))
    return "it takes " + OneOf(counts) + " channels, not " + std::to_string(c->ch_layout.nb_channels);
  return "";
}

// The clip's own format when the encoder takes it, packed or planar; else the narrowest it takes that is
// as wide as the clip's, so nothing is cut that the encoder could keep (float audio to FLAC goes as
// 32-bit, which FLAC stores in 24 bits, rather than as its first choice, 16); else its widest.
AVSampleFormat ChooseSampleFormat(const AVCodec* codec, AVSampleFormat own) {
  if (!codec->sample_fmts) return own;
  for (const AVSampleFormat wanted : {own, av_get_planar_sample_fmt(own)})
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == wanted) return wanted;
  const int own_width = av_get_bytes_per_sample(own);
  AVSampleFormat chosen = codec->sample_fmts[0];
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
    const int width = av_get_bytes_per_sample(*f), chosen_width = av_get_bytes_per_sample(chosen);
    const bool wide_enough = width >= own_width, chosen_wide_enough = chosen_width >= own_width;
    if (wide_enough != chosen_wide_enough ? wide_enough : wide_enough ? width < chosen_width : width > chosen_width)
      chosen = *f;
  }
  return chosen;
}

AVPixelFormat ChoosePixelFormat(const AVCodec* codec, AVPixelFormat own) {
  if (!codec->pix_fmts) return own;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == own) return own;
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, own, 0, nullptr);
}

// Encoders that print to stderr themselves, past FFmpeg's logging (which the tool keeps quiet), and how
// each is told not to: an option of its own, or the environment its library reads as it starts.
struct QuietSetting {
  std::string_view encoder;
  const char* option;       // with value, given to the encoder as it opens
  const char* value;
  const char* environment;  // set to value before it opens
};
constexpr QuietSetting kQuietSettings[] = {
    {"libx265", "x265-params", "log-level=none", nullptr},
    {"libsvtav1", nullptr, "0", "SVT_LOG"},  // fatal errors only
};

void Silence(const AVCodec* codec, AVDictionary** settings) {
  for (const QuietSetting& quiet : kQuietSettings) {
    if (quiet.encoder != codec->name) continue;
    if (quiet.option) av_dict_set(settings, quiet.option, quiet.value, 0);
    if (quiet.environment) setenv(quiet.environment, quiet.value, 1);
  }
}

}  // namespace

Encoder::Encoder(AVFormatContext* muxer, OutputFile& out, const std::string& name, const char* default_name,
                 AVMediaType type, bool quiet)
    : muxer_(muxer), out_(out), codec_(FindEncoder(name.empty() ? default_name : name, type)),
      context_(avcodec_alloc_context3(codec_)), packet_(av_packet_alloc()),
      stream_(avformat_new_stream(muxer, nullptr)),
      what_(std::string("the ") + (type == AVMEDIA_TYPE_VIDEO ? "video" : "audio") + " encoder '" + codec_->name +
            "'"),
      quiet_(quiet) {
  if (!context_ || !packet_ || !stream_) throw std::bad_alloc();
  // As many threads as the encoder can use, as ffmpeg gives it; FFV1 at 4K takes a fifth less time.
  context_->thread_count = 0;
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

void Encoder::Open() {
  const std::string refusal = Refusal(codec_, context_.get());  // before a failed open resets the context
  AVDictionary* settings = nullptr;
  if (quiet_) Silence(codec_, &settings);
  const int opened = avcodec_open2(context_.get(), codec_, &settings);
  av_dict_free(&settings);
  if (opened < 0) {
    throw MediaError("cannot open " + what_ + ": " + (refusal.empty() ? AvErrorText(opened) : refusal));
  }
  CheckAv(avcodec_parameters_from_context(stream_->codecpar, context_.get()), "cannot set up " + what_);
  stream_->time_base = context_->time_base;
  stream_->sample_aspect_ratio = context_->sample_aspect_ratio;  // the muxer writes the display size from it
}

void Encoder::Send(const AVFrame* frame) {
  CheckAv(avcodec_send_frame(context_.get(), frame), "cannot encode with " + what_);
  for (;;) {
    const int got = avcodec_receive_packet(context_.get(), packet_.get());
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    CheckAv(got, "cannot encode with " + what_);
    av_packet_rescale_ts(packet_.get(), context_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    const int written = av_interleaved_write_frame(muxer_, packet_.get());  // takes the packet's data
    if (written < 0) out_.Fail(AvErrorText(written));
  }
}

VideoEncoder::VideoEncoder(AVFormatContext* muxer, OutputFile& out, const VideoInfo& vi,
                           const ClipProperties& properties, const std::string& codec, bool quiet)
    : Encoder(muxer, out, codec, "ffv1", AVMEDIA_TYPE_VIDEO, quiet), sizes_(StoredPlaneSizes(vi)) {
  const AVPixelFormat own = PlanesPixelFormat(vi);
  AVCodecContext* c = Context();
  c->width = vi.width;
  c->height = vi.height;
  c->time_base = {static_cast<int>(vi.fps_denominator), static_cast<int>(vi.fps_numerator)};
  c->framerate = {static_cast<int>(vi.fps_numerator), static_cast<int>(vi.fps_denominator)};
  c->sample_aspect_ratio = {properties.sample_aspect.num, properties.sample_aspect.den};
  c->pix_fmt = ChoosePixelFormat(Codec(), own);
  if (!(av_pix_fmt_desc_get(c->pix_fmt)->flags & AV_PIX_FMT_FLAG_RGB)) {
    c->color_range = properties.full_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    c->colorspace = AvColourSpace(properties.matrix);
  }
  c->field_order = AvFieldOrder(properties.field_order);
  Open();
  planes_ = NewVideoFrame(own, vi.width, vi.height);
  if (c->pix_fmt != own) {
    scaler_ = NewScaler(vi, c->pix_fmt, properties);
    converted_ = NewVideoFrame(c->pix_fmt, vi.width, vi.height);
  }
}

void VideoEncoder::Write(std::span<const PlaneView> planes, int64_t frame_index) {
  CopyPlanes(planes, sizes_, planes_.get());
  AVFrame* frame = planes_.get();
  if (scaler_) {
    CheckAv(av_frame_make_writable(converted_.get()), "cannot allocate a video frame");
    sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, converted_->data, converted_->linesize);
    frame = converted_.get();
  }
  frame->pts = frame_index;
  Send(frame);
}

AudioEncoder::AudioEncoder(AVFormatContext* muxer, OutputFile& out, const VideoInfo& vi, const std::string& codec,
                           bool quiet)
    : Encoder(muxer, out, codec, SampleFormatOf(vi.sample_type).lossless_codec, AVMEDIA_TYPE_AUDIO, quiet), vi_(vi),
      frame_bytes_(SampleFormatOf(vi.sample_type).layout.width * vi.nchannels), frame_(av_frame_alloc()) {
  if (!frame_) throw std::bad_alloc();
  const SampleFormat& format = SampleFormatOf(vi.sample_type);
  const AVSampleFormat own = format.av;
  AVCodecContext* c = Context();
  c->sample_rate = vi.audio_samples_per_second;
  c->time_base = {1, vi.audio_samples_per_second};
  av_channel_layout_default(&c->ch_layout, vi.nchannels);
  c->sample_fmt = ChooseSampleFormat(Codec(), own);
  if (format.av_valid_bits) c->bits_per_raw_sample = format.av_valid_bits;
  Open();
  const bool any_size = c->frame_size == 0 || (Codec()->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  frame_size_ = any_size ? kPcmFrameSamples : c->frame_size;
  pad_last_ = !any_size && !(Codec()->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);

  SwrContext* converter = nullptr;
  CheckAv(swr_alloc_set_opts2(&converter, &c->ch_layout, c->sample_fmt, c->sample_rate, &c->ch_layout, own,
                              c->sample_rate, 0, nullptr),
          "cannot convert the audio");
  converter_.reset(converter);
  CheckAv(swr_init(converter), "cannot convert the audio");

  frame_->format = c->sample_fmt;
  frame_->sample_rate = c->sample_rate;
  frame_->nb_samples = frame_size_;
  CheckAv(av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout), "cannot allocate an audio frame");
  CheckAv(av_frame_get_buffer(frame_.get(), 0), "cannot allocate an audio frame");
  gathered_.reserve(static_cast<size_t>(frame_size_) * frame_bytes_);
  if (format.av_valid_bits) widened_.resize(static_cast<size_t>(frame_size_) * vi.nchannels);
}

void AudioEncoder::Write(const uint8_t* samples, int64_t count) {
  const size_t frame_capacity = static_cast<size_t>(frame_size_) * frame_bytes_;
  for (size_t left = static_cast<size_t>(count) * frame_bytes_; left > 0;) {
    const size_t n = std::min(left, frame_capacity - gathered_.size());
    gathered_.insert(gathered_.end(), samples, samples + n);
    samples += n;
    left -= n;
    if (gathered_.size() == frame_capacity) EncodeGathered();
  }
}

void AudioEncoder::Finish() {
  if (!gathered_.empty()) EncodeGathered();
  Flush();
}

void AudioEncoder::EncodeGathered() {
  const int samples = static_cast<int>(gathered_.size() / frame_bytes_);
  const uint8_t* in = gathered_.data();
  if (!widened_.empty()) {
    // A 24-bit sample goes to the top of 32 bits, as FFmpeg holds 24-bit audio.
    const size_t values = static_cast<size_t>(samples) * vi_.nchannels;
    for (size_t i = 0; i < values; ++i, in += 3)
      widened_[i] = static_cast<int32_t>(uint32_t{in[0]} << 8 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 24);
    in = reinterpret_cast<const uint8_t*>(widened_.data());
  }
  CheckAv(av_frame_make_writable(frame_.get()), "cannot allocate an audio frame");
  CheckAv(swr_convert(converter_.get(), frame_->data, samples, &in, samples), "cannot convert the audio");
  frame_->nb_samples = pad_last_ ? frame_size_ : samples;
  if (samples < frame_->nb_samples)
    av_samples_set_silence(frame_->data, samples, frame_size_ - samples, vi_.nchannels,
                           static_cast<AVSampleFormat>(frame_->format));
  frame_->pts = position_;
  position_ += samples;
  gathered_.clear();
  Send(frame_.get());
}

}  // namespace frameserve
