#!/bin/sh
# The slim job with a file-size cap that half of the outputs exceed, against the same job
# without a cap: the 24 benchmark photographs (4000 x 3000) shrunk to 500 wide at q80 by
# gallivo-batch with two workers. The cap is the median output size of the uncapped job, so
# half the pictures need the quality search. The jobs take turns; each figure is the median.
# Prints both times, their ratio, the cap and how many pictures it lowered.
# Usage: bench/size-cap.sh [build folder] [runs]   (default build-bench, 5 runs)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
runs=${2:-5}

. "$here/slim-job-env.sh"

. "$here/timing.sh"

# The cap: the median size of the uncapped outputs, in KB, rounded down.
rm -rf "$work/out" && mkdir "$work/out"
"$batch" -q -j 2 $slim -o "$work/out" "$photos" >/dev/null
cap=$(ls -l "$work/out"/*.jpg | awk '{ print $5 }' | median)
cap=$(( cap / 1024 ))
[ "$cap" -ge 10 ] || cap=10

: >"$work/plain.ms"
: >"$work/capped.ms"
i=0
while [ $i -lt "$runs" ]; do
  rm -rf "$work/out" && mkdir "$work/out"
  t0=$(now)
  "$batch" -q -j 2 $slim -o "$work/out" "$photos" >/dev/null
  t1=$(now)
  ms "$t0" "$t1" >>"$work/plain.ms"
  rm -rf "$work/out" && mkdir "$work/out"
  t0=$(now)
  "$batch" -q -j 2 $slim --set nMaxFileKB="$cap" -o "$work/out" "$photos" >"$work/said" 2>&1
  t1=$(now)
  ms "$t0" "$t1" >>"$work/capped.ms"
  i=$((i + 1))
done
over=$(find "$work/out" -name '*.jpg' -size +"$((cap * 1024))"c | wc -l)
lowered=$(grep -c "fitted under the size cap" "$work/said" || true)
plain=$(median <"$work/plain.ms")
capped=$(median <"$work/capped.ms")
echo "cap ${cap} KB: ${lowered} of 24 pictures lowered, ${over} over the cap"
echo "without cap ${plain} ms, with cap ${capped} ms, ratio $(awk -v a="$capped" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')"
