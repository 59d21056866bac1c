/*
 * Reads what libavformat already knows of each stream of an opened input, with nothing decoded:
 * the start time in seconds, r_frame_rate, the display rotation, field order, colour range, sample
 * aspect and colour matrix. ProbeStreams calls FactsOf once per stream in index order, and FactsOf
 * uses RotationOf to read the display-matrix side data. Fields the input leaves unset keep
 * StreamFacts' defaults.
 */
#include "frameserver/sources/stream_facts.h"

#include <cmath>
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "frameserver/formats/picture_tags.h"

namespace frameserve {
namespace {

// The display matrix's counter-clockwise turn, as ffprobe reports it (-90 as 270).
int RotationOf(const AVStream& stream) {
  const auto* matrix = reinterpret_cast<const int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  // No display matrix means the picture is shown as stored.
  if (!matrix) return 0;
  const double angle = av_display_rotation_get(matrix);
  if (std::isnan(angle)) return 0;
  // Rounds to the nearest quarter turn, so a matrix reading -89.7 degrees gives lround(-0.9967) =
  // -1, which is -90.
  const int degrees = static_cast<int>(std::lround(angle / 90.0)) * 90;
  // Brings the angle into 0..359 even when negative: -90 gives ((-90 % 360) + 360) % 360 = 270,
  // and 180 stays 180.
  return ((degrees % 360) + 360) % 360;
}

StreamFacts FactsOf(const AVFormatContext& input, const AVStream& stream) {
  const AVCodecParameters& codec = *stream.codecpar;
  StreamFacts facts;
  // An unknown start leaves 0; otherwise ticks times the time base, e.g. 3003 at 1/90000 gives
  // about 0.0334 s.
  if (stream.start_time != AV_NOPTS_VALUE) facts.start = static_cast<double>(stream.start_time) * av_q2d(stream.time_base);
  facts.nominal_rate = {stream.r_frame_rate.num, stream.r_frame_rate.den};
  facts.rotation = RotationOf(stream);
  facts.field_order = FieldOrderOfAv(codec.field_order);
  facts.full_range = codec.color_range == AVCOL_RANGE_JPEG;
  // The container's ratio where it says one, else the codec's, as ffprobe reads it; unknown is square.
  const AVRational sar = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(&input),
                                                      const_cast<AVStream*>(&stream), nullptr);
  // A zero or negative ratio from the guess leaves sample_aspect at its default.
  if (sar.num > 0 && sar.den > 0) facts.sample_aspect = ReducedAspect(sar.num, sar.den);
  const std::optional<ColourMatrix> matrix = MatrixOfAv(codec.color_space);
  facts.matrix_tagged = matrix.has_value();
  // matrix_tagged keeps apart a real BT.601 tag and this fallback, so a later step can still pick
  // by size.
  facts.matrix = matrix.value_or(ColourMatrix::kBt601);  // untagged: the size decides, later
  return facts;
}

}  // namespace

std::vector<StreamFacts> ProbeStreams(const AVFormatContext& input) {
  std::vector<StreamFacts> facts;
  for (unsigned i = 0; i < input.nb_streams; ++i) facts.push_back(FactsOf(input, *input.streams[i]));
  return facts;
}

}  // namespace frameserve
