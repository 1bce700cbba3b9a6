#!/bin/sh
# Peak memory of a long showcase: gallivo-batch makes one GIF of 1,000 pictures on a
# 700 x 525 canvas and /usr/bin/time reports its peak resident memory, which must stay at
# or below 150 MB (frames go to the file as they come). Usage:
# bench/showcase-memory.sh [build folder] [pictures]
set -eu
build=${1:-build}
count=${2:-1000}
limit_kib=$((150 * 1024))
work=$(mktemp -d "${TMPDIR:-/tmp}/showcase-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Distinct small pictures: a few flat colours each, so decoding costs little.
i=0
while [ $i -lt "$count" ]; do
  n=$(printf %04d $i)
  convert -size 700x525 "xc:rgb($((i * 37 % 256)),$((i * 91 % 256)),$((i * 13 % 256)))" \
    -fill "rgb($((i * 7 % 256)),40,200)" -draw "rectangle 0,$((i * 3 % 500)) 349,$((i * 3 % 500 + 24))" \
    -quality 85 "$work/p$n.jpg"
  i=$((i + 1))
done
echo '<settings></settings>' >"$work/settings.xml"

cmake --build "$build" --target gallivo-batch zelvo >/dev/null
/usr/bin/time -f '%M %e' -o "$work/time.txt" "$build/gallivo-batch" -q --settings "$work/settings.xml" \
  --set bPhotoResize=1 --set nResizeSimpleType=2 --gif "$work/show.gif" "$work"/p*.jpg
read -r peak seconds <"$work/time.txt"
echo "showcase of $count pictures, 700 x 525: peak $((peak / 1024)) MiB, $seconds s," \
  "$(stat -c %s "$work/show.gif") bytes"
if [ "$peak" -gt "$limit_kib" ]; then
  echo "peak memory above 150 MB" >&2
  exit 1
fi
