/*
 * Puts pixel aspect ratios in lowest terms and gives ffprobe-style names for colour matrices and
 * field orders.
 */
#include "frameserver/env/clip_properties.h"

#include <cstdint>
#include <numeric>

namespace frameserve {

AspectRatio ReducedAspect(int64_t num, int64_t den) {
  if (num <= 0 || den <= 0) return {};
  const int64_t divisor = std::gcd(num, den);
  num /= divisor;
  den /= divisor;
  // The ratio must still fit in int after reducing; for example, 32:30 becomes 16:15.
  if (num > INT32_MAX || den > INT32_MAX) return {};
  return {static_cast<int>(num), static_cast<int>(den)};
}

std::string_view MatrixName(ColourMatrix matrix) {
  switch (matrix) {
    case ColourMatrix::kBt709: return "bt709";
    case ColourMatrix::kBt2020: return "bt2020";
    // Any value other than BT.709 or BT.2020 is named bt601.
    default: return "bt601";
  }
}

std::string_view FieldOrderName(FieldOrder order) {
  switch (order) {
    case FieldOrder::kTopFirst: return "top field first";
    case FieldOrder::kBottomFirst: return "bottom field first";
    default: return "progressive";
  }
}

}  // namespace frameserve
