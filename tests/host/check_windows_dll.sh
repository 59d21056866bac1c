#!/usr/bin/env bash
# Cross-builds the plug-in as a 32-bit Windows DLL and checks what a 32-bit Windows host sees of it:
# an i386 DLL whose export table names the entry alone, as _AvisynthPluginInit2@4, and which needs
# no DLL beside the system's own.
set -euo pipefail
source_dir=$1 build_dir=$2
log=$build_dir.log
if ! { cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686-toolchain.cmake" &&
       cmake --build "$build_dir" -j2; } >"$log" 2>&1; then
  cat "$log"
  echo "the Windows DLL did not build (the compiler comes from g++-mingw-w64-i686: scripts/install-deps.sh)"
  exit 1
fi
dll=$build_dir/plugins/soundtrace.dll
objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
headers=$("$objdump" -p "$dll")

fail() {
  echo "$dll: $1"
  exit 1
}
grep -q "file format pei-i386" <<<"$headers" || fail "not a 32-bit Windows DLL"
# The name pointer table lists one "[ i] name" line per exported name.
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | awk 'NR > 1 && /\[/ {print $NF}')
[ "$exports" = "_AvisynthPluginInit2@4" ] || fail "exports '$exports', not _AvisynthPluginInit2@4 alone"
imports=$(awk '/DLL Name:/ {print tolower($NF)}' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "kernel32.dll msvcrt.dll " ] || fail "needs $imports; only kernel32.dll and msvcrt.dll come with Windows"
echo "$dll exports _AvisynthPluginInit2@4 alone"
