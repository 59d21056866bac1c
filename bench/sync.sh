#!/usr/bin/env bash
# frameserve sync against a straight render of the same clip (Y4M on a pipe to /dev/null, the cheapest
# output that still decodes every frame and sample): both read the clip front to back, so the ratio is
# what finding flashes and beeps costs over reading. The two run alternately, so drift on a shared
# machine touches both alike; the medians of the per-run ratios are printed.
#
#   bench/sync.sh [BUILD_DIR]        (default: build; RUNS=5 runs of each; 1920x1080 for 20 s)
#   WIDTH=640 HEIGHT=360 bench/sync.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/media.sh"
bench_paths sync.sh "${1:-}"
width=${WIDTH:-1920} height=${HEIGHT:-1080} duration=${DURATION:-20}
clip=$media/sync-${width}x${height}-${duration}s.mp4
export XDG_CACHE_HOME=$media/cache  # the first run of each command fills it
[[ -x /usr/bin/time ]] || { echo "sync.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

# A white frame at each whole second over a moving picture, a 20 ms beep 40 ms after each.
if [[ ! -s $clip ]]; then
  mkdir -p "$media"
  echo "making $clip..." >&2
  ffmpeg -v error -y \
    -f lavfi -i "testsrc2=size=${width}x${height}:rate=25:duration=$duration,drawbox=color=white:thickness=fill:enable='lt(mod(t\,1)\,0.04)'" \
    -f lavfi -i "aevalsrc='if(lt(mod(t-0.04\,1)\,0.02)\,0.5*sin(2*PI*1000*mod(t-0.04\,1))\,0)|0':s=48000:d=$duration" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$clip.part.mp4"
  mv "$clip.part.mp4" "$clip"
fi

measure() { "$frameserve" sync "$clip" --quiet; }
render() { "$frameserve" render "$clip" -o - --quiet; }
export frameserve clip

# "wall cpu": seconds taken, and processor seconds (user + system, all threads), which drift less.
timings=$(mktemp)
trap 'rm -f "$timings"' EXIT
timed() {
  local wall user sys
  /usr/bin/time -o "$timings" -f '%e %U %S' bash -c "$(declare -f "$1"); $1" >/dev/null
  read -r wall user sys <"$timings"
  echo "$wall $(echo "$user + $sys" | bc)"
}

echo "the measurement:" >&2
measure | tail -3 >&2
measure >/dev/null && render >/dev/null  # warm the index cache and the page cache

wall_ratios=() cpu_ratios=() sync_walls=() render_walls=()
for ((i = 0; i < runs; i++)); do
  read -r sw sc < <(timed measure)
  read -r rw rc < <(timed render)
  sync_walls+=("$sw") render_walls+=("$rw")
  wall_ratios+=("$(echo "scale=3; $sw / $rw" | bc)") cpu_ratios+=("$(echo "scale=3; $sc / $rc" | bc)")
  echo "run $((i + 1)): sync ${sw}s (${sc}s cpu), render ${rw}s (${rc}s cpu)" >&2
done
echo "sync / render, wall: $(median "${wall_ratios[@]}") (cpu: $(median "${cpu_ratios[@]}"))"
echo "sync wall: $(median "${sync_walls[@]}") s; render wall: $(median "${render_walls[@]}") s ($((duration * 25)) frames)"
