/*
 * Converts the host's colour matrix and field order to FFmpeg's tags and back, each by a linear
 * scan of one of the two tables below, so a new pairing is one row that both directions then
 * share.
 */
#include "frameserver/formats/picture_tags.h"

namespace frameserve {
namespace {

// The first row of a value is the one written.
constexpr struct {
  ColourMatrix matrix;
  AVColorSpace av;
} kMatrices[] = {
    {ColourMatrix::kBt601, AVCOL_SPC_BT470BG},   {ColourMatrix::kBt601, AVCOL_SPC_SMPTE170M},
    {ColourMatrix::kBt709, AVCOL_SPC_BT709},     {ColourMatrix::kBt2020, AVCOL_SPC_BT2020_NCL},
    {ColourMatrix::kBt2020, AVCOL_SPC_BT2020_CL},
};

// Reading AV_FIELD_BT gives kTopFirst and AV_FIELD_TB gives kBottomFirst, but writing either host
// order gives the unmixed tag listed first for it (TT, BB).
constexpr struct {
  FieldOrder order;
  AVFieldOrder av;
} kFieldOrders[] = {
    {FieldOrder::kProgressive, AV_FIELD_PROGRESSIVE}, {FieldOrder::kTopFirst, AV_FIELD_TT},
    {FieldOrder::kTopFirst, AV_FIELD_BT},             {FieldOrder::kBottomFirst, AV_FIELD_BB},
    {FieldOrder::kBottomFirst, AV_FIELD_TB},
};

}  // namespace

AVColorSpace AvColourSpace(ColourMatrix matrix) {
  for (const auto& row : kMatrices)
    if (row.matrix == matrix) return row.av;
  return AVCOL_SPC_UNSPECIFIED;
}

std::optional<ColourMatrix> MatrixOfAv(AVColorSpace space) {
  for (const auto& row : kMatrices)
    if (row.av == space) return row.matrix;
  return std::nullopt;
}

AVFieldOrder AvFieldOrder(FieldOrder order) {
  for (const auto& row : kFieldOrders)
    if (row.order == order) return row.av;
  return AV_FIELD_UNKNOWN;
}

FieldOrder FieldOrderOfAv(AVFieldOrder order) {
  for (const auto& row : kFieldOrders)
    if (row.av == order) return row.order;
  // AV_FIELD_UNKNOWN and any other tag without a row land here.
  return FieldOrder::kProgressive;
}

}  // namespace frameserve
