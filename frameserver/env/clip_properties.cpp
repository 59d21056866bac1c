#include "frameserver/env/clip_properties.h"

namespace frameserve {

std::string_view MatrixName(ColourMatrix matrix) {
  switch (matrix) {
    case ColourMatrix::kBt709: return "bt709";
    case ColourMatrix::kBt2020: return "bt2020";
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
