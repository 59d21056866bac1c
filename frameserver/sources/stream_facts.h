// What the container and the codec parameters say about a file's streams, read with libavformat the way
// ffprobe reads them: when each stream starts, the nominal frame rate, the display rotation, the field
// order and the colours. FFMS2 decodes; these facts line its output up with what players show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
};

// The facts of every stream of path, by libavformat's stream index, which is FFMS2's track number.
// Throws MediaError naming the path when the file cannot be probed.
std::vector<StreamFacts> ProbeStreams(const std::string& path);

}  // namespace frameserve
