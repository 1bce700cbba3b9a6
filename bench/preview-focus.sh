#!/bin/sh
# The longest user interface pause when a watermark field of the settings dialog loses the
# focus while the preview works on a 24-megapixel photograph (6000 x 4000, slimming off).
# Usage: bench/preview-focus.sh [build folder] (default build-bench).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGALLIVO_BENCH=ON -DGALLIVO_TESTS=OFF >/dev/null
cmake --build "$build" --target preview_focus_timing zelvo gallivo_data
photo="$build/bench-data/photo-6000x4000.jpg"
if [ ! -s "$photo" ]; then
  "$here/make-photo.sh" "$build/bench-data/photo-4000x3000.jpg"
  convert "$build/bench-data/photo-4000x3000.jpg" -resize '6000x4000!' -quality 92 "$photo.tmp.jpg"
  mv "$photo.tmp.jpg" "$photo"
fi
GALLIVO_PROGRAM_DIR="$build" "$build/preview_focus_timing" "$photo" "${RUNS:-9}"
