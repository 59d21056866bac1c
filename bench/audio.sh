#!/usr/bin/env bash
# MediaSource's audio against ffmpeg on 10-minute files of each kind: the whole track decoded to WAV, and
# three frames of sound (0.12 s) from the middle, each tool started anew (frameserve opens the file,
# reads its packets and decodes from a pre-roll before the window; ffmpeg seeks with -ss). The two run
# in turn, RUNS times; medians of the times and of the per-run ratios ours / ffmpeg are printed.
#
#   bench/audio.sh [BUILD_DIR]        (default: build; RUNS=5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/media.sh"
bench_paths audio.sh "${1:-}"
export XDG_CACHE_HOME=$media/audio-cache  # the picture's index, never in the user's own cache
# In memory where the system has it: writing hundreds of MiB to a disk varies more than the decoding.
out=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$out"' EXIT

# file|ffmpeg's encoding|ffmpeg's decoder options (the same as ours)
tracks=(
  "long-aac.mp4|-ac 2 -c:a aac|"
  "long-opus.mkv|-ac 2 -c:a libopus|"
  "long-ac3.ac3|-ac 6 -c:a ac3|-cons_noisegen 1"
  "long-mp3.mp3|-ac 2 -c:a libmp3lame|"
)
mkdir -p "$media"
for track in "${tracks[@]}"; do
  IFS='|' read -r file encoding _ <<<"$track"
  [[ -s $media/$file ]] && continue
  echo "making $media/$file (600 s, 48 kHz)..." >&2
  # $encoding unquoted: its words are ffmpeg's arguments, as $options' below.
  ffmpeg -v error -y -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:duration=600:amplitude=0.2" \
    $encoding "$media/part-$file" && mv "$media/part-$file" "$media/$file"
done

seconds() {
  local TIMEFORMAT='%R'
  { time "$@" >/dev/null 2>&1; } 2>&1
}
ratio() { echo "scale=3; $1 / $2" | bc; }

echo "medians of $runs runs, ours / ffmpeg (wall s)          whole track to WAV       0.12 s from the middle"
for track in "${tracks[@]}"; do
  IFS='|' read -r file _ options <<<"$track"
  clip=$media/$file
  "$frameserve" info "$clip" >/dev/null  # the picture's index, once: an audio file has none to make
  declare -a ow pw rw os ps rs
  ow=() pw=() rw=() os=() ps=() rs=()
  for ((i = 0; i < runs; ++i)); do
    o=$(seconds "$frameserve" render "$clip" -o "$out/ours.wav" --quiet)
    p=$(seconds ffmpeg -nostdin -v error -y $options -i "$clip" -f wav "$out/peer.wav")
    s=$(seconds "$frameserve" render "$clip" -o "$out/ours-window.wav" --start 7500 --count 3 --quiet)
    q=$(seconds ffmpeg -nostdin -v error -y $options -ss 300 -i "$clip" -t 0.12 -f wav "$out/peer-window.wav")
    ow+=("$o") pw+=("$p") rw+=("$(ratio "$o" "$p")") os+=("$s") ps+=("$q") rs+=("$(ratio "$s" "$q")")
    echo "  $file run $((i + 1)): whole $o s / $p s, window $s s / $q s" >&2
  done
  printf '  %-18s %6s / %6s = %6s   %6s / %6s = %6s\n' "$file" "$(median "${ow[@]}")" "$(median "${pw[@]}")" \
    "$(median "${rw[@]}")" "$(median "${os[@]}")" "$(median "${ps[@]}")" "$(median "${rs[@]}")"
done
