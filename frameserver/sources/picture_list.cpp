#include "frameserver/sources/picture_list.h"

#include <algorithm>
#include <map>

namespace frameserve {
namespace {

// The step between pictures: the most common difference of consecutive presentation times.
int64_t CommonStep(const std::vector<int64_t>& sorted) {
  std::map<int64_t, int> counts;
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i] > sorted[i - 1]) ++counts[sorted[i] - sorted[i - 1]];
  int64_t step = 0;
  int most = 0;
  for (const auto& [difference, count] : counts)
    if (count > most) step = difference, most = count;
  return step;
}

// MPEG program streams time only some packets. The pictures of a stream lie on a grid of one step, and
// the decoder shows the untimed ones in their decode order: the gaps in the grid, in order.
std::vector<int64_t> FillMissingTimes(const std::vector<IndexedPacket>& packets) {
  std::vector<int64_t> pts(packets.size());
  std::vector<int64_t> known;
  std::vector<size_t> untimed;
  for (size_t i = 0; i < packets.size(); ++i) {
    pts[i] = packets[i].pts;
    // A second field's time lies between pictures, on no grid of theirs.
    if (packets[i].second_field) continue;
    if (pts[i] == AV_NOPTS_VALUE) untimed.push_back(i);
    else known.push_back(pts[i]);
  }
  if (untimed.empty()) return pts;
  std::sort(known.begin(), known.end());
  const int64_t step = CommonStep(known);
  if (known.empty() || step <= 0) {
    for (const size_t i : untimed) pts[i] = packets[i].dts;
    return pts;
  }
  std::vector<int64_t> gaps;
  for (int64_t t = known.front(); gaps.size() < untimed.size(); t += step)
    if (!std::binary_search(known.begin(), known.end(), t)) gaps.push_back(t);
  for (size_t k = 0; k < untimed.size(); ++k) pts[untimed[k]] = gaps[k];
  return pts;
}

}  // namespace

PictureList ListPictures(const IndexedStream& stream) {
  PictureList list;
  list.pts = FillMissingTimes(stream.packets);
  for (int i = 0; i < static_cast<int>(stream.packets.size()); ++i) {
    const IndexedPacket& p = stream.packets[static_cast<size_t>(i)];
    // Decoding cannot start at a second field, whatever its own slices are: its first field is missing.
    if (p.second_field) continue;
    if (list.pts[static_cast<size_t>(i)] != AV_NOPTS_VALUE) list.pictures.push_back({list.pts[static_cast<size_t>(i)], i});
    if (p.key) list.keys.push_back(i);
  }
  std::stable_sort(list.pictures.begin(), list.pictures.end(),
                   [](const ListedPicture& a, const ListedPicture& b) { return a.pts < b.pts; });
  return list;
}

}  // namespace frameserve
