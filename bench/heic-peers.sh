#!/bin/sh
# HEIC photographs slimmed by gallivo-batch against vipsthumbnail: the 24 benchmark photographs
# of 4000 x 3000 (bench/make-photo-set.sh) encoded as HEIC by heif-enc (quality 80, x265 preset
# ultrafast so that making them takes seconds, not minutes; made once
# and kept under the build folder), shrunk to 500 wide and saved at q80. Both run two at a time
# (gallivo-batch -j 2, two vipsthumbnail processes of 12 files each), taking turns; each figure
# is the median of the runs. Prints milliseconds, the ratio and the machine's load.
# Usage: bench/heic-peers.sh [build folder] [runs]   (default build-bench, 3 runs)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
runs=${2:-3}

for tool in vipsthumbnail heif-enc; do
  command -v $tool >/dev/null 2>&1 || { echo "heic-peers.sh: $tool missing (tools/install-deps.sh)" >&2; exit 1; }
done

. "$here/slim-job-env.sh"
heics="$build/bench-data/heic-24"
if [ "$(ls "$heics"/*.heic 2>/dev/null | wc -l)" -ne 24 ]; then
  rm -rf "$heics"
  mkdir -p "$heics"
  for jpg in "$photos"/*.jpg; do
    name=$(basename "$jpg" .jpg)
    heif-enc -q 80 -p preset=ultrafast "$jpg" -o "$heics/$name.heic" >/dev/null
  done
fi
first12=$(ls "$heics"/*.heic | head -n 12 | tr '\n' ' ')
last12=$(ls "$heics"/*.heic | tail -n 12 | tr '\n' ' ')

job_gallivo() { "$batch" -q -j 2 $slim -o "$out" "$heics" >/dev/null; }
job_vips() {
  # shellcheck disable=SC2086
  vipsthumbnail -s 500x -o "$out/%s.jpg[Q=80]" $first12 &
  # shellcheck disable=SC2086
  vipsthumbnail -s 500x -o "$out/%s.jpg[Q=80]" $last12
  wait
}

now_ms() { date +%s%N | cut -c1-13; }
i=0
while [ $i -lt "$runs" ]; do
  for j in gallivo vips; do
    out="$work/$j-$i"; mkdir -p "$out"
    start=$(now_ms)
    "job_$j"
    echo "$j $(( $(now_ms) - start ))" >>"$work/times"
  done
  i=$((i + 1))
done
[ "$(ls "$work/gallivo-0" | wc -l)" -eq 24 ] || { echo "heic-peers.sh: gallivo-batch wrote too few files" >&2; exit 1; }

/usr/bin/python3 - "$work/times" "$runs" "$(uptime)" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, ms = line.split()
    times.setdefault(name, []).append(int(ms))
med = {k: statistics.median(v) for k, v in times.items()}
print(f"median of {sys.argv[2]} runs, ms (24 HEIC 4000x3000 -> 500 wide q80, two at a time)")
for k in ["gallivo", "vips"]:
    print(f"  {k:10s} {med[k]:8.0f}   runs {times[k]}")
print(f"gallivo-batch / vipsthumbnail {med['gallivo'] / med['vips']:6.2f}   (target <= 1.2)")
print(f"load: {sys.argv[3].strip()}")
PY
