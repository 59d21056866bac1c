// MediaSource(path, pixel_type, video_track, audio_track, fps_numerator, fps_denominator): a video and an
// audio track of a media file on one timeline, both decoded with libavcodec: each frame found by its
// timestamp in an index of the file's packets, the sound served by MediaAudio.
//
// Sample 0 of the audio is the moment frame 0 is shown, whatever the container does (streams starting
// at different times, B-frame delays, edit lists, encoder priming): the video's start is taken from its
// presentation timestamps as libavformat reads them, the audio's is where ffmpeg places its first
// sample, after what its decoder skips.
//
// A file with audio only makes a clip of 25 fps whose frames (empty, width 0) cover the audio, so
// everything that counts in frames still sees its whole length.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/env/script_environment.h"
#include "frameserver/sources/index_cache.h"
#include "frameserver/sources/media_audio.h"
#include "frameserver/sources/media_file.h"
#include "frameserver/sources/media_settings.h"
#include "frameserver/sources/media_video.h"
#include "frameserver/sources/packet_index.h"
#include "frameserver/sources/source_functions.h"
#include "frameserver/sources/stream_facts.h"
#include "host/audio_span.h"

namespace frameserve {
namespace {

constexpr unsigned kAudioOnlyFps = 25;

struct MediaOptions {
  int pixel_type = kPixelTypeNone;
  std::optional<int> video_track, audio_track;  // among the file's tracks of that kind; default the first
  std::optional<Rate> rate;
};

// The stream index of the index-th stream of a type that holds any packet; -1 when the file has no such
// track and none was asked for by number.
int ChooseTrack(const PacketIndex& index, AVMediaType type, std::optional<int> wanted, const std::string& path) {
  std::vector<int> tracks;
  for (const IndexedStream& stream : index.streams)
    if (stream.type == type && !stream.packets.empty()) tracks.push_back(stream.stream);
  const int chosen = wanted.value_or(0);
  if (chosen >= 0 && chosen < static_cast<int>(tracks.size())) return tracks[static_cast<size_t>(chosen)];
  if (!wanted) return -1;
  const std::string kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
  const size_t count = tracks.size();
  throw ScriptError("MediaSource: there is no " + kind + "_track " + std::to_string(chosen) + ": '" + path +
                    "' has " + (count == 0 ? "no " + kind + " track" :
                               std::to_string(count) + " " + kind + " track" + (count == 1 ? "" : "s") +
                               " (0 to " + std::to_string(count - 1) + ")"));
}

class MediaSource final : public IClip {
 public:
  MediaSource(const std::string& path, const MediaOptions& options, const MediaSettings& settings)
      : path_(path), file_(path) {
    const IndexCache cache(file_, settings.index);
    std::optional<PacketIndex> cached = cache.Read();
    index_ = cached ? std::move(*cached) : MakeIndex(file_, settings.index);
    bool learnt = !cached;
    const int video_track = ChooseTrack(index_, AVMEDIA_TYPE_VIDEO, options.video_track, path);
    const int audio_track = ChooseTrack(index_, AVMEDIA_TYPE_AUDIO, options.audio_track, path);
    if (video_track < 0 && audio_track < 0) throw MediaError("MediaSource: '" + path + "' has no video or audio track");
    const std::vector<StreamFacts> facts = ProbeStreams(file_.Format());
    const auto facts_of = [&](int track) {
      return track < static_cast<int>(facts.size()) ? facts[static_cast<size_t>(track)] : StreamFacts{};
    };
    if (video_track >= 0) {
      video_.emplace(file_, *index_.Find(video_track), options.pixel_type, facts_of(video_track), options.rate,
                     settings.decoded_cache_bytes);
      video_->Describe(vi_);
      video_->Describe(properties_);
    }
    properties_.damaged_packets = index_.DamagedPackets(video_track, audio_track);
    if (audio_track >= 0) {
      IndexedStream& stream = *index_.Find(audio_track);
      learnt = learnt || !stream.ends;  // measured now, kept for the next open
      audio_.emplace(file_, stream);
      audio_->Describe(vi_);
      if (video_) {
        properties_.audio_offset = audio_->StartTime() - facts_of(video_track).start;
        audio_shift_ = std::llround(properties_.audio_offset * vi_.audio_samples_per_second);
      }
      vi_.num_audio_samples = std::max<int64_t>(audio_shift_ + audio_->Samples(), 0);
    }
    if (!video_) {
      vi_.fps_numerator = kAudioOnlyFps;
      vi_.fps_denominator = 1;
      const int64_t frames = (vi_.num_audio_samples * kAudioOnlyFps + vi_.audio_samples_per_second - 1) /
                             vi_.audio_samples_per_second;
      vi_.num_frames = static_cast<int>(std::clamp<int64_t>(frames, 1, INT32_MAX));
    }
    if (learnt) cache.Write(index_);
  }

  const ClipProperties& Properties() const { return properties_; }

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    if (!video_) throw MediaError("MediaSource: '" + path_ + "' has no video");
    // The host's environment is the only one there is: its frame pool holds the decoder's pictures.
    return video_->Frame(std::clamp(n, 0, vi_.num_frames - 1), vi_, *static_cast<ScriptEnvironment*>(env));
  }
  bool GetParity(int) override { return properties_.field_order == FieldOrder::kTopFirst; }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment*) override {
    if (!audio_) return;
    // Audio the stream holds from before frame 0 is not part of the clip.
    ServeAudio(buf, start, count, std::max<int64_t>(audio_shift_, 0), vi_.num_audio_samples, vi_,
               [&](uint8_t* out, int64_t from, int64_t n) { audio_->Read(out, from - audio_shift_, n); });
  }
  void SetCacheHints(int, int) override {}
  const VideoInfo& GetVideoInfo() override { return vi_; }

 private:
  std::string path_;
  MediaFile file_;    // the video's demuxer
  PacketIndex index_;  // the packets MediaVideo and MediaAudio decode
  std::optional<MediaVideo> video_;
  std::optional<MediaAudio> audio_;
  int64_t audio_shift_ = 0;  // clip sample of the stream's first sample
  VideoInfo vi_;
  ClipProperties properties_;
};

std::optional<int> OptionalInt(const AVSValue& value) {
  return value.Defined() ? std::optional<int>(value.AsInt(0)) : std::nullopt;
}

std::optional<Rate> ChosenRate(const AVSValue& numerator, const AVSValue& denominator) {
  if (!numerator.Defined() && !denominator.Defined()) return std::nullopt;
  if (!numerator.Defined()) throw ScriptError("MediaSource: fps_denominator needs an fps_numerator");
  const Rate rate{numerator.AsInt(0), denominator.AsInt(1)};
  if (!rate.Known())
    throw ScriptError("MediaSource: the frame rate " + std::to_string(rate.num) + "/" + std::to_string(rate.den) +
                      " is not positive");
  return rate;
}

}  // namespace

AVSValue CreateMediaSource(AVSValue args, void* user_data, IScriptEnvironment* env) {
  const char* path = args[0].AsString("");
  const char* pixel_type = args[1].AsString(nullptr);
  MediaOptions options;
  options.pixel_type = pixel_type ? PixelTypeByName(pixel_type) : kPixelTypeNone;
  if (pixel_type && options.pixel_type == kPixelTypeNone)
    throw ScriptError(std::string("MediaSource: unknown pixel_type '") + pixel_type + "' (YV12, I420, YUY2 or RGB32)");
  options.video_track = OptionalInt(args[2]);
  options.audio_track = OptionalInt(args[3]);
  options.rate = ChosenRate(args[4], args[5]);
  auto* source = new MediaSource(path, options, *static_cast<const MediaSettings*>(user_data));
  const PClip clip(source);
  auto& environment = *static_cast<ScriptEnvironment*>(env);
  environment.SetResultProperties(clip, source->Properties());
  environment.NoteInput(path);
  return clip;
}

}  // namespace frameserve
