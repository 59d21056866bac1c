// MediaSource's video: one stream of a media file, its pictures found by their timestamps, served at a
// constant rate, turned upright and in the clip's pixel type; the decoder's own pictures where they
// already are what the clip shows, a copy only where the picture must change.
#pragma once

#include <optional>
#include <string>

#include "frameserver/env/clip_properties.h"
#include "frameserver/env/script_environment.h"
#include "frameserver/sources/frame_seeker.h"
#include "frameserver/sources/frame_timeline.h"
#include "frameserver/sources/media_file.h"
#include "frameserver/sources/picture_convert.h"
#include "frameserver/sources/stream_facts.h"
#include "host/plugin_interface.h"

namespace frameserve {

class MediaVideo {
 public:
  // packets: the stream's own, from file's index; both must outlive this. pixel_type kPixelTypeNone
  // picks the type nearest the source: YUY2 for 4:2:2, else YV12. rate: the constant rate to serve at,
  // when the user chose one. cache_bytes: the pictures kept for stepping back.
  MediaVideo(MediaFile& file, const IndexedStream& packets, int pixel_type, const StreamFacts& facts,
             std::optional<Rate> rate, int64_t cache_bytes);

  // Fills the video half of a clip's properties, and what the host keeps beside them.
  void Describe(VideoInfo& vi) const;
  void Describe(ClipProperties& properties) const;

  // Frame n, which must lie in the clip, of vi's geometry.
  PVideoFrame Frame(int n, const VideoInfo& vi, ScriptEnvironment& env);

 private:
  void ReadPictureFacts(const AVFormatContext& format, const AVStream& stream, const AVFrame& first);
  PVideoFrame Adopted(const AVFrame& picture, ScriptEnvironment& env) const;

  std::string path_;
  FrameSeeker seeker_;
  StreamFacts facts_;
  FrameTimeline timeline_;
  int pixel_type_ = kPixelTypeNone;
  int width_ = 0, height_ = 0;  // as decoded, before turning
  std::optional<PictureConverter> converter_;
};

}  // namespace frameserve
