#!/usr/bin/env bash
# Opening a long file for one frame from its middle: frameserve's first open (indexing the whole file),
# its second open (the index read from the cache) and ffmpeg's seek, each writing that frame to PNG.
# The three run in turn, RUNS times; medians of the times and of the per-run ratios are printed.
#
#   bench/open.sh [BUILD_DIR]        (default: build; RUNS=5; a 10-minute 1280x720 25 fps H.264 clip)
#   CONTAINER=mkv bench/open.sh      the same clip remuxed into Matroska (or ts): no table of every packet
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/media.sh"
bench_paths open.sh "${1:-}"
clip=$media/long-1280x720-600s.mp4
make_clip "$clip" 1280 720 600 ultrafast
container=${CONTAINER:-mp4}
if [[ $container != mp4 ]]; then
  remuxed=${clip%.mp4}.$container
  [[ -s $remuxed ]] || ffmpeg -nostdin -v error -y -i "$clip" -c copy "$remuxed"
  clip=$remuxed
fi
export XDG_CACHE_HOME=$media/open-cache  # cleared before each first open, never the user's own
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

ours() { "$frameserve" render -e "MediaSource(\"$clip\")" -o "$out/ours.png" --start 7500 --quiet; }
peer() { ffmpeg -nostdin -v error -y -ss 300 -i "$clip" -frames:v 1 "$out/peer.png"; }
seconds() {
  local TIMEFORMAT='%R'
  { time "$@" >/dev/null; } 2>&1
}
ratio() { echo "scale=3; $1 / $2" | bc; }

declare -a first second ff r1 r2
for ((i = 0; i < runs; ++i)); do
  rm -rf "$XDG_CACHE_HOME"
  f=$(seconds ours) s=$(seconds ours) p=$(seconds peer)
  first+=("$f") second+=("$s") ff+=("$p") r1+=("$(ratio "$f" "$p")") r2+=("$(ratio "$s" "$p")")
  echo "  run $((i + 1)): first open $f s, second open $s s, ffmpeg -ss $p s" >&2
done
echo "medians of $runs runs, frame 7500 of a 10-minute 720p H.264 .$container to PNG   wall s"
printf '  %-56s %8s\n' "frameserve, first open (indexes the file)" "$(median "${first[@]}")" \
  "frameserve, second open (index from the cache)" "$(median "${second[@]}")" \
  "ffmpeg -ss 300" "$(median "${ff[@]}")" \
  "first open / ffmpeg (target <= 1.5; Matroska and TS 2.5)" "$(median "${r1[@]}")" \
  "second open / ffmpeg (target <= 1.2)" "$(median "${r2[@]}")"
