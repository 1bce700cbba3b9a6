#!/bin/sh
# Three presets in one run against one preset and against three separate runs: the 24
# benchmark photographs (4000 x 3000) through gallivo-batch with two workers and the presets
# "Vendaro主图" (white canvas 800 x 800), "Vendaro详情图" (750 wide) and "eBay" (1600 wide).
# In one run each picture is decoded once for every distinct decode the presets need; three
# runs decode it three times. The jobs take turns; each figure is the median.
# Usage: bench/presets.sh [build folder] [runs]   (default build-bench, 5 runs)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
runs=${2:-5}

. "$here/slim-job-env.sh"

. "$here/timing.sh"

presets="Vendaro主图 Vendaro详情图 eBay"

# One timed gallivo-batch run into a fresh folder; its time goes to the file $1.
timed() {
  out=$1
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  t0=$(now)
  "$batch" -q -j 2 -o "$work/out" "$@" "$photos" >/dev/null
  t1=$(now)
  ms "$t0" "$t1" >>"$work/$out"
}

for p in $presets; do : >"$work/one-$p.ms"; done
: >"$work/together.ms"
: >"$work/separate.ms"
i=0
while [ $i -lt "$runs" ]; do
  all=""
  for p in $presets; do all="$all --preset $p"; done
  # shellcheck disable=SC2086
  timed together.ms $all
  s0=$(now)
  for p in $presets; do timed "one-$p.ms" --preset "$p"; done
  s1=$(now)
  ms "$s0" "$s1" >>"$work/separate.ms"
  i=$((i + 1))
done
together=$(median <"$work/together.ms")
separate=$(median <"$work/separate.ms")
slowest=0
for p in $presets; do
  one=$(median <"$work/one-$p.ms")
  echo "one preset $p: $one ms"
  [ "$one" -gt "$slowest" ] && slowest=$one
done
echo "three presets in one run: $together ms; three separate runs: $separate ms"
echo "one run / slowest single preset: $(awk -v a="$together" -v b="$slowest" 'BEGIN { printf "%.2f", a / b }')"
echo "one run / three separate runs: $(awk -v a="$together" -v b="$separate" 'BEGIN { printf "%.2f", a / b }')"
