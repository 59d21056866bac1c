// The clip's colour matrix and field order as FFmpeg names them, both ways, one row per value: read
// from a stream's codec parameters, written to a file's.
#pragma once

#include <optional>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/pixfmt.h>
}

#include "frameserver/env/clip_properties.h"

namespace frameserve {

AVColorSpace AvColourSpace(ColourMatrix matrix);
// Nullopt for a matrix the stream does not say, or one the host does not keep.
std::optional<ColourMatrix> MatrixOfAv(AVColorSpace space);

AVFieldOrder AvFieldOrder(FieldOrder order);
// Mixed orders (top coded first, bottom shown first) go by the field shown first; unknown is progressive.
FieldOrder FieldOrderOfAv(AVFieldOrder order);

}  // namespace frameserve
