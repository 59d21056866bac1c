// MediaSource's video: one FFMS2 video source, served at a constant rate, turned upright, converted to
// the clip's pixel type and copied into the host's frames.
#pragma once

#include <optional>
#include <string>

#include "frameserver/env/clip_properties.h"
#include "frameserver/sources/ffms_call.h"
#include "frameserver/sources/frame_timeline.h"
#include "frameserver/sources/stream_facts.h"
#include "host/plugin_interface.h"

namespace frameserve {

class MediaVideo {
 public:
  // pixel_type kPixelTypeNone picks the type nearest the source: YUY2 for 4:2:2, else YV12. rate: the
  // constant rate to serve at, when the user chose one.
  MediaVideo(const std::string& path, int track, FFMS_Index* index, int pixel_type, const StreamFacts& facts,
             std::optional<Rate> rate);

  // Fills the video half of a clip's properties, and what the host keeps beside them.
  void Describe(VideoInfo& vi) const;
  void Describe(ClipProperties& properties) const;

  // Frame n, which must lie in the clip, in a new frame of vi's geometry.
  PVideoFrame Frame(int n, const VideoInfo& vi, IScriptEnvironment* env);

 private:
  const FFMS_Frame& Decode(int n);
  const FFMS_Frame& DecodeConverted(int n);

  FfmsHandle<FFMS_VideoSource> source_;
  std::string decode_failure_;
  std::string convert_failure_;
  StreamFacts facts_;
  FrameTimeline timeline_;
  int pixel_type_;
  int decoded_format_;  // what FFMS2 is asked for: planar, or packed RGB; we lay it out ourselves
  int width_, height_;  // as decoded, before turning
};

}  // namespace frameserve
