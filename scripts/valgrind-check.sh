#!/usr/bin/env bash
# Renders a handful of small real files under valgrind's memcheck, which, unlike the sanitizers, sees
# inside FFmpeg: each pixel type the sources serve, at odd widths and heights, a turned clip,
# 24-bit audio, compressed audio read straight through and from a start in the middle (a seek, the
# pre-roll, packets matched by where they lie), and the decoders that write into MediaSource's buffers
# (frame-threaded H.264, HEVC, MPEG-2, AV1) straight through and from a seek. Any invalid read or
# write fails the check. Kept small: valgrind is slow.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target frameserve soundtrace
tool=build/bin/frameserve

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"  # indexes are cached here, never in the real home
media() {  # media NAME FFMPEG-ARGS...
  local name="$1"
  shift
  ffmpeg -nostdin -v error "$@" "$work/$name"
}
media c422.mkv -f lavfi -i testsrc=size=65x49:rate=25:duration=0.2 -c:v ffv1 -pix_fmt yuv422p
media c422_66.mkv -f lavfi -i testsrc=size=66x48:rate=25:duration=0.2 -c:v ffv1 -pix_fmt yuv422p
media c420.mkv -f lavfi -i testsrc=size=67x37:rate=25:duration=0.2 -f lavfi -i sine=duration=0.2 \
  -c:v ffv1 -pix_fmt yuv420p -c:a pcm_s16le
media upright.mp4 -f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 -c:v libx264 -pix_fmt yuv420p
media turned.mp4 -i "$work/upright.mp4" -c copy -metadata:s:v:0 rotate=90
media tone24.wav -f lavfi -i sine=duration=0.2 -c:a pcm_s24le
media opus.mkv -f lavfi -i testsrc=size=32x16:rate=25:duration=2 -f lavfi -i sine=duration=2 -ac 2 -c:v ffv1 -c:a libopus
media aac.ts -f lavfi -i sine=sample_rate=44100:duration=2 -c:a aac -f mpegts
media vorbis.ogg -f lavfi -i sine=duration=2 -c:a libvorbis
media ac3.mkv -f lavfi -i sine=duration=2 -ac 6 -c:a ac3
media hevc.mkv -f lavfi -i testsrc2=size=66x38:rate=25:duration=0.6 -c:v libx265 -x265-params bframes=3:keyint=6:log-level=error \
  -pix_fmt yuv420p
media mpeg2.ts -f lavfi -i testsrc2=size=50x34:rate=25:duration=0.6 -c:v mpeg2video -bf 2 -g 6 -pix_fmt yuv420p
media av1.mp4 -f lavfi -i testsrc2=size=50x34:rate=25:duration=0.4 -c:v libaom-av1 -cpu-used 8 -g 4 -pix_fmt yuv420p
media prores.mov -f lavfi -i testsrc2=size=65x33:rate=25:duration=0.2 -c:v prores_ks -pix_fmt yuv422p10le

# file|pixel type|output|more options
checks=(
  "c422.mkv|YUY2|out.y4m"
  "c422_66.mkv|YUY2|out.mkv"
  "c420.mkv|YV12|out.y4m"
  "c420.mkv|I420|out.png"
  "c420.mkv|RGB32|out.png"
  "upright.mp4|RGB32|out.mkv"
  "turned.mp4|YUY2|out.y4m"
  "tone24.wav|YV12|out.wav"
  "opus.mkv|YV12|out.mkv"
  "opus.mkv|YV12|out.wav|--start 30 --count 2"
  "aac.ts|YV12|out.wav|--start 25 --count 4"
  "vorbis.ogg|YV12|out.wav|--start 40 --count 1"
  "ac3.mkv|YV12|out.wav"
  "hevc.mkv|YV12|out.y4m"
  "hevc.mkv|YV12|out.y4m|--start 11 --count 2"
  "mpeg2.ts|I420|out.y4m|--start 9 --count 3"
  "av1.mp4|YV12|out.y4m"
  "prores.mov|YV12|out.y4m"
)
for check in "${checks[@]}"; do
  IFS='|' read -r file pixel_type out options <<<"$check"
  # $options unquoted: its words are the tool's own arguments.
  valgrind --tool=memcheck --error-exitcode=1 --undef-value-errors=no --leak-check=no --quiet \
    "$tool" render -e "MediaSource(\"$work/$file\", pixel_type=\"$pixel_type\")" -o "$work/$out" --quiet $options
  test -s "$work/$out"
  echo "valgrind check: $file as $pixel_type to $out ${options:+($options) }without an invalid read or write"
done
