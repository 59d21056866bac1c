#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each from its corpus. A crash, a fault or a
# leak fails the run; the input that caused it is kept as build-fuzz/<target>-crash-*.
#
#   bash scripts/fuzz.sh                each target searches at random for FUZZ_SECONDS (default 30):
#                                       longer runs find more, for people hunting faults
#   FUZZ_RUNS=N bash scripts/fuzz.sh    each target tries N inputs from the fixed seed FUZZ_SEED (default
#                                       1): the same inputs on every run, whatever the machine's load, as
#                                       CI runs it
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DFRAMESERVE_FUZZ=ON -DBUILD_TESTING=OFF -DFRAMESERVE_BENCHMARKS=OFF
cmake --build build-fuzz -j"$jobs" --target fuzz_targets

if [[ -n ${FUZZ_RUNS:-} ]]; then
  # A bound on inputs, not on time; the per-input limit only catches a hang, far above any input's cost
  # on a loaded machine.
  bound=(-seed="${FUZZ_SEED:-1}" -runs="$FUZZ_RUNS" -timeout=600)
  what="$FUZZ_RUNS inputs from seed ${FUZZ_SEED:-1}"
else
  bound=(-max_total_time="${FUZZ_SECONDS:-30}" -timeout=10)
  what="${FUZZ_SECONDS:-30}s"
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for corpus in tests/fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  echo "fuzzing $target: $what"
  # A scratch copy of the corpus: new inputs found on the way are not written into the source tree.
  scratch="build-fuzz/corpus-$target"
  rm -rf "$scratch" && mkdir -p "$scratch" && cp "$corpus"* "$scratch"/
  "build-fuzz/fuzz/$target" "${bound[@]}" -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="build-fuzz/$target-" -print_final_stats=1 "$scratch"
done
