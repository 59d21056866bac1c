// What the container and the codec parameters say about a file's streams, read with libavformat the way
// ffprobe reads them: when each stream starts, the nominal frame rate, the display rotation, the field
// order, the pixels' shape and the colours. The decoded pictures may say more (stream_facts of MediaVideo).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "frameserver/env/clip_properties.h"

namespace frameserve {

struct Rate {
  int64_t num = 0;
  int64_t den = 0;  // 0/0: not known
  bool Known() const { return num > 0 && den > 0; }
};

struct StreamFacts {
  double start = 0;            // seconds: presentation time of the first frame or sample
  Rate nominal_rate;           // video: the rate ffprobe calls r_frame_rate
  int rotation = 0;            // video: degrees to turn counter-clockwise for display: 0, 90, 180, 270
  FieldOrder field_order = FieldOrder::kProgressive;
  bool matrix_tagged = false;  // video: the stream says its matrix; else the size decides
  ColourMatrix matrix = ColourMatrix::kBt601;
  bool full_range = false;
  AspectRatio sample_aspect;   // video: the shape of a pixel, as ffprobe's sample_aspect_ratio
};

// The facts of every stream of an opened file, by libavformat's stream index.
std::vector<StreamFacts> ProbeStreams(const AVFormatContext& input);

}  // namespace frameserve
