#!/usr/bin/env bash
# frameserve's SoundTrace against the pipeline a user would otherwise pick (ffmpeg's showwaves stacked
# under the picture), on the same H.264 clip and to the same output: Y4M on a pipe to /dev/null. The two
# run alternately, so drift on a shared machine touches both alike; medians are printed, with bare
# decodes of each tool, ffmpeg decoding the video alone into nothing (the floor under any render) and
# frameserve's indexing time to show where the time goes, and the peak memory of each (the largest
# resident set, from /usr/bin/time).
#
#   bench/compare.sh [BUILD_DIR]        (default: build; RUNS=5 runs of each; 1920x1080 for 20 s)
#   WIDTH=3840 HEIGHT=2160 DURATION=5 bench/compare.sh        the 4K row
#   MKV=1 ...                           also both tools' lossless Matroska (FFV1) of the bare clip
#   OPEN=1 ...                          also the open rows: a frame from the middle of a long file,
#                                       first and second open (bench/open.sh, which runs them alone)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/media.sh"
bench_paths compare.sh "${1:-}"
width=${WIDTH:-1920} height=${HEIGHT:-1080} duration=${DURATION:-20} strip=80
frames=$((duration * 25))
clip=$media/clip-${width}x${height}-${duration}s.mp4
# Indexes are cached beside the clip, never in the user's home; the first run of each command fills it.
export XDG_CACHE_HOME=$media/cache

[[ -x /usr/bin/time ]] || { echo "compare.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
make_clip "$clip" "$width" "$height" "$duration" veryfast

cd "$media"
ln -sf "$(basename "$clip")" clip.mp4
ours_trace() { "$frameserve" render -e 'MediaSource("clip.mp4").SoundTrace()' -o - --quiet; }
# shortest=1: the AAC decoder hands out a few hundred samples past the 20 s, which showwaves turns
# into a 501st picture; the peer stops with the video, as frameserve does.
# showwaves needs at least one sample per column of each picture (48000 / 25 = 1920): wider pictures
# get 1920 columns, each drawn twice or more by the scaler, as a user would do it. Given fewer samples
# than columns, showwaves 5.1 takes minutes over a 4K clip.
columns=$((width < 1920 ? width : 1920))
widen=""
((columns == width)) || widen="scale=${width}:${strip}:flags=neighbor,"
waves="[0:a]showwaves=s=${columns}x${strip}:mode=point:rate=25,${widen}format=yuv420p,setpts=N/(25*TB)[w]"
peer_trace() { ffmpeg -v error -i clip.mp4 -filter_complex "$waves;[0:v][w]vstack=shortest=1" -f yuv4mpegpipe -; }
ours_decode() { "$frameserve" render -e 'MediaSource("clip.mp4")' -o - --quiet; }
peer_decode() { ffmpeg -v error -i clip.mp4 -f yuv4mpegpipe -; }
ours_index() { "$frameserve" info --no-index-cache -e 'MediaSource("clip.mp4")'; }
floor_decode() { ffmpeg -v error -i clip.mp4 -map 0:v:0 -f null -; }
ours_mkv() { "$frameserve" render -e 'MediaSource("clip.mp4")' -o ours.mkv --quiet; }
# The same codecs as frameserve's defaults for this clip: FFV1, and the decoder's float samples as they are.
peer_mkv() { ffmpeg -nostdin -v error -y -i clip.mp4 -c:v ffv1 -c:a pcm_f32le peer.mkv; }
export frameserve waves  # the commands run in a shell of their own, under /usr/bin/time

# "wall cpu peak": seconds taken by a command whose output goes to /dev/null, the processor seconds
# (user + system, all threads) it used, and its peak memory in MiB. On a shared machine the second
# drifts less than the first. The command's own messages still reach stderr (through descriptor 3).
exec 3>&2
timings=$(mktemp)
trap 'rm -f "$timings"' EXIT
seconds() {
  local wall user sys peak
  /usr/bin/time -o "$timings" -f '%e %U %S %M' bash -c "$(declare -f "$1"); $1" >/dev/null
  read -r wall user sys peak <"$timings"
  echo "$wall $(echo "$user + $sys" | bc) $((peak / 1024))"
}

# Frames in a Y4M stream of width x height 4:2:0 pictures, from its byte count; fails unless whole.
count_frames() {
  local w=$1 h=$2 header rest
  shift 2
  "$@" | {
    IFS= read -r header
    rest=$(wc -c)
    echo "  header: $header" >&2
    (( rest % (6 + w * h * 3 / 2) == 0 )) || { echo "compare.sh: not whole frames" >&2; exit 1; }
    echo $(( rest / (6 + w * h * 3 / 2) ))
  }
}

echo "checking the outputs..." >&2
for tool in ours peer; do
  n=$(count_frames "$width" $((height + strip)) "${tool}_trace")
  echo "  $tool: $n frames of ${width}x$((height + strip))" >&2
  [[ $n == "$frames" ]] || { echo "compare.sh: $tool made $n frames, not $frames" >&2; exit 1; }
done

ratio() { echo "scale=3; $1 / $2" | bc; }
wall() { echo "$1" | cut -d' ' -f1; }
cpu() { echo "$1" | cut -d' ' -f2; }
peak() { echo "$1" | cut -d' ' -f3; }

declare -a ow oc om pw pc pm dw dc dm ew ec em fw fc fm iw rw rc rm rdw rdc row roc rpw rpc rof rpf
for ((i = 0; i < runs; ++i)); do
  o=$(seconds ours_trace) p=$(seconds peer_trace) d=$(seconds ours_decode) e=$(seconds peer_decode)
  f=$(seconds floor_decode)
  dm+=("$(peak "$d")") em+=("$(peak "$e")") fw+=("$(wall "$f")") fc+=("$(cpu "$f")") fm+=("$(peak "$f")")
  rof+=("$(ratio "$(wall "$o")" "$(wall "$f")")") rpf+=("$(ratio "$(wall "$p")" "$(wall "$f")")")
  ow+=("$(wall "$o")") oc+=("$(cpu "$o")") pw+=("$(wall "$p")") pc+=("$(cpu "$p")")
  om+=("$(peak "$o")") pm+=("$(peak "$p")") rm+=("$(ratio "$(peak "$o")" "$(peak "$p")")")
  dw+=("$(wall "$d")") dc+=("$(cpu "$d")") ew+=("$(wall "$e")") ec+=("$(cpu "$e")")
  iw+=("$(wall "$(seconds ours_index)")")
  rw+=("$(ratio "$(wall "$p")" "$(wall "$o")")") rc+=("$(ratio "$(cpu "$p")" "$(cpu "$o")")")
  rdw+=("$(ratio "$(wall "$e")" "$(wall "$d")")") rdc+=("$(ratio "$(cpu "$e")" "$(cpu "$d")")")
  row+=("$(ratio "$(wall "$o")" "$(wall "$d")")") roc+=("$(ratio "$(cpu "$o")" "$(cpu "$d")")")
  rpw+=("$(ratio "$(wall "$p")" "$(wall "$e")")") rpc+=("$(ratio "$(cpu "$p")" "$(cpu "$e")")")
  echo "  run $((i + 1)) (wall, cpu, peak): ours $o, peer $p; bare decodes $d, $e; the floor $f" >&2
done

m() { median "$@"; }
echo "medians of $runs runs, ${frames} frames of ${width}x${height} H.264 to Y4M    wall s    cpu s  peak MiB"
printf '  %-44s %8s %8s %8s\n' "frameserve MediaSource().SoundTrace()" "$(m "${ow[@]}")" "$(m "${oc[@]}")" \
  "$(m "${om[@]}")" "ffmpeg showwaves + vstack" "$(m "${pw[@]}")" "$(m "${pc[@]}")" "$(m "${pm[@]}")"
printf '  %-44s %8s %8s %8s\n' \
  "frameserve MediaSource() (bare decode)" "$(m "${dw[@]}")" "$(m "${dc[@]}")" "$(m "${dm[@]}")" \
  "ffmpeg (bare decode)" "$(m "${ew[@]}")" "$(m "${ec[@]}")" "$(m "${em[@]}")" \
  "ffmpeg, the video decoded into nothing (the floor)" "$(m "${fw[@]}")" "$(m "${fc[@]}")" "$(m "${fm[@]}")"
printf '  %-44s %8s\n' "frameserve info, not cached (index and open)" "$(m "${iw[@]}")"
echo "medians of the per-run ratios"
printf '  %-44s %8s %8s\n' "waveform, peer / ours (1.3 at 1080p, 1.1 at 4K)" "$(m "${rw[@]}")" "$(m "${rc[@]}")" \
  "bare decode, ffmpeg / frameserve" "$(m "${rdw[@]}")" "$(m "${rdc[@]}")" \
  "frameserve, SoundTrace / bare decode" "$(m "${row[@]}")" "$(m "${roc[@]}")" \
  "ffmpeg, showwaves / bare decode" "$(m "${rpw[@]}")" "$(m "${rpc[@]}")" \
  "frameserve SoundTrace / the floor" "$(m "${rof[@]}")" "" \
  "ffmpeg showwaves / the floor" "$(m "${rpf[@]}")" "" \
  "peak memory, ours / peer (target <= 0.9 at 4K)" "$(m "${rm[@]}")" ""

if [[ ${MKV:-0} == 1 ]]; then
  declare -a kow kpw kom kpm krm
  for ((i = 0; i < runs; ++i)); do
    o=$(seconds ours_mkv) p=$(seconds peer_mkv)
    kow+=("$(wall "$o")") kpw+=("$(wall "$p")") kom+=("$(peak "$o")") kpm+=("$(peak "$p")")
    krm+=("$(ratio "$(peak "$o")" "$(peak "$p")")")
    echo "  Matroska run $((i + 1)) (wall, cpu, peak): ours $o, peer $p" >&2
  done
  rm -f ours.mkv peer.mkv
  echo "medians of $runs runs, the bare clip to FFV1 in Matroska                wall s  peak MiB"
  printf '  %-56s %8s %8s\n' "frameserve render -o ours.mkv" "$(m "${kow[@]}")" "$(m "${kom[@]}")" \
    "ffmpeg -c:v ffv1 -c:a pcm_f32le" "$(m "${kpw[@]}")" "$(m "${kpm[@]}")"
  printf '  %-56s %8s\n' "peak memory, ours / peer (target <= 1.0)" "$(m "${krm[@]}")"
fi

[[ ${OPEN:-0} == 1 ]] && RUNS=$runs bash "$root/bench/open.sh" "$build"
exit 0
