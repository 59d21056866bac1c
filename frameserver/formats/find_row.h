// The row of a format table that matches, or null.
#pragma once

#include <algorithm>
#include <span>

namespace frameserve {

template <typename Row, typename Match>
const Row* FindRow(std::span<const Row> rows, Match&& match) {
  const auto row = std::find_if(rows.begin(), rows.end(), match);
  return row == rows.end() ? nullptr : &*row;
}

}  // namespace frameserve
