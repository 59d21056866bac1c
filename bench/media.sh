# Sourced by the comparison scripts: where things are, the test clips they make once with ffmpeg, and
# the median.

# bench_paths SCRIPT [BUILD_DIR]: sets build, runs (RUNS, default 5), frameserve and media (the clips'
# folder); ends the script when the project is not built.
bench_paths() {
  build=$(cd "${2:-$root/build}" && pwd)
  runs=${RUNS:-5}
  frameserve=$build/bin/frameserve
  media=$build/bench-media
  [[ -x $frameserve ]] || { echo "$1: no $frameserve; build the project first" >&2; exit 1; }
}

# make_clip FILE WIDTH HEIGHT SECONDS PRESET: H.264 at 25 fps with 48 kHz stereo AAC, made once.
make_clip() {
  local file=$1 width=$2 height=$3 seconds=$4 preset=$5
  [[ -s $file ]] && return
  mkdir -p "$(dirname "$file")"
  echo "making $file ($seconds s, ${width}x${height} 25 fps H.264, 48 kHz stereo AAC)..." >&2
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=${width}x${height}:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:beep_factor=4:sample_rate=48000:duration=$seconds" \
    -ac 2 -c:v libx264 -preset "$preset" -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$file.part.mp4"
  mv "$file.part.mp4" "$file"
}

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
