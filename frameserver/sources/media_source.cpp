// MediaSource(path, pixel_type, video_track, audio_track, fps_numerator, fps_denominator): a video and an
// audio track of a media file, the video decoded by FFMS2 with frame-exact random access, the audio by
// MediaAudio, on one timeline.
//
// Sample 0 of the audio is the moment frame 0 is shown, whatever the container does (streams starting
// at different times, B-frame delays, edit lists, encoder priming): the video's start is taken from its
// presentation timestamps as libavformat reads them, since FFMS2 times MPEG streams by their decode
// timestamps, which run ahead of what is shown by the decoder's reordering delay; the audio's is where
// ffmpeg places its first sample, after what its decoder skips.
//
// A file with audio only makes a clip of 25 fps whose frames (empty, width 0) cover the audio, so
// everything that counts in frames still sees its whole length.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frameserver/env/script_environment.h"
#include "frameserver/sources/ffms_call.h"
#include "frameserver/sources/media_audio.h"
#include "frameserver/sources/media_index.h"
#include "frameserver/sources/media_input.h"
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

// The file's video tracks that hold anything, by FFMS2's track number (libavformat's stream index).
std::vector<int> VideoTracks(FFMS_Index* index) {
  std::vector<int> tracks;
  for (int i = 0; i < FFMS_GetNumTracks(index); ++i) {
    FFMS_Track* track = FFMS_GetTrackFromIndex(index, i);
    if (FFMS_GetTrackType(track) == FFMS_TYPE_VIDEO && FFMS_GetNumFrames(track) > 0) tracks.push_back(i);
  }
  return tracks;
}

// The file's audio streams that hold any packet, by libavformat's stream index.
std::vector<int> AudioTracks(const PacketIndex& packets) {
  std::vector<int> tracks;
  for (const IndexedStream& stream : packets.streams)
    if (stream.type == AVMEDIA_TYPE_AUDIO && !stream.packets.empty()) tracks.push_back(stream.stream);
  return tracks;
}

// The file opened for a pass over its audio packets: the other streams' packets are skipped unread.
AvPtr<AVFormatContext> OpenAudioInput(const std::string& path) {
  AvPtr<AVFormatContext> input = OpenMediaInput(path);
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) input->streams[i]->discard = AVDISCARD_ALL;
  return input;
}

// The wanted one of a kind's tracks (default the first); -1 when the file has no such track and none was
// asked for by number.
int ChooseTrack(const std::vector<int>& tracks, const std::string& kind, std::optional<int> wanted,
                const std::string& path) {
  const int chosen = wanted.value_or(0);
  if (chosen >= 0 && chosen < static_cast<int>(tracks.size())) return tracks[static_cast<size_t>(chosen)];
  if (!wanted) return -1;
  const size_t count = tracks.size();
  throw ScriptError("MediaSource: there is no " + kind + "_track " + std::to_string(chosen) + ": '" + path +
                    "' has " + (count == 0 ? "no " + kind + " track" :
                               std::to_string(count) + " " + kind + " track" + (count == 1 ? "" : "s") +
                               " (0 to " + std::to_string(count - 1) + ")"));
}

class MediaSource final : public IClip {
 public:
  MediaSource(const std::string& path, const MediaOptions& options) : path_(path) {
    InitFfms();
    FfmsHandle<FFMS_Index> index = IndexMedia(path);
    // Every audio packet of the file, from one pass over it. The video still has FFMS2's index, so the
    // video's packets are skipped unread for now.
    const PacketIndex packets = ScanPackets(*OpenAudioInput(path));
    const int video_track = ChooseTrack(VideoTracks(index.get()), "video", options.video_track, path);
    const int audio_track = ChooseTrack(AudioTracks(packets), "audio", options.audio_track, path);
    if (video_track < 0 && audio_track < 0) throw MediaError("MediaSource: '" + path + "' has no video or audio track");
    const std::vector<StreamFacts> facts = ProbeStreams(path);
    const auto facts_of = [&](int track) {
      return track < static_cast<int>(facts.size()) ? facts[static_cast<size_t>(track)] : StreamFacts{};
    };
    if (video_track >= 0) {
      video_.emplace(path, video_track, index.get(), options.pixel_type, facts_of(video_track), options.rate);
      video_->Describe(vi_);
      video_->Describe(properties_);
    }
    if (audio_track >= 0) {
      audio_.emplace(path, audio_track, *packets.Find(audio_track));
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
  }

  const ClipProperties& Properties() const { return properties_; }

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    if (!video_) throw MediaError("MediaSource: '" + path_ + "' has no video");
    return video_->Frame(std::clamp(n, 0, vi_.num_frames - 1), vi_, env);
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

AVSValue CreateMediaSource(AVSValue args, void* user_data, IScriptEnvironment*) {
  const char* path = args[0].AsString("");
  const char* pixel_type = args[1].AsString(nullptr);
  MediaOptions options;
  options.pixel_type = pixel_type ? PixelTypeByName(pixel_type) : kPixelTypeNone;
  if (pixel_type && options.pixel_type == kPixelTypeNone)
    throw ScriptError(std::string("MediaSource: unknown pixel_type '") + pixel_type + "' (YV12, I420, YUY2 or RGB32)");
  options.video_track = OptionalInt(args[2]);
  options.audio_track = OptionalInt(args[3]);
  options.rate = ChosenRate(args[4], args[5]);
  auto* source = new MediaSource(path, options);
  const PClip clip(source);
  auto& env = *static_cast<ScriptEnvironment*>(user_data);
  env.SetResultProperties(clip, source->Properties());
  env.NoteInput(path);
  return clip;
}

}  // namespace frameserve
