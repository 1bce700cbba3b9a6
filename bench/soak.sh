#!/bin/sh
# Long runs stay flat. Makes 5,000 small photographs of varied sizes in six formats (JPEG, PNG,
# GIF, BMP, WebP and every hundredth HEIC) and exports them with two workers through the export
# job, comparing resident memory and open descriptors after 500 and after 5,000 pictures (at
# most 10 % more memory, no more descriptors); then lists 20,000 pictures in the real picture
# list (offscreen), makes the visible thumbnails and clears it, three times, with memory after
# each clearing back within 10 % of the start. The export is the regular test run longer; the
# list is the regular test (its count can be raised). Usage:
#   bench/soak.sh [build folder] [export pictures] [list pictures]
set -eu
build=${1:-build}
count=${2:-5000}
list=${3:-20000}
work=$(mktemp -d "${TMPDIR:-/tmp}/soak.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target batch_batch_soak_test app_picturelist_soak_test >/dev/null
# Debian's own Python, which has python3-pil (a python3 earlier on PATH may not).
/usr/bin/python3 - "$work" "$count" <<'PY'
import random, subprocess, sys
from PIL import Image, ImageDraw
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(5)
formats = [("jpg", "JPEG"), ("png", "PNG"), ("gif", "GIF"), ("bmp", "BMP"), ("webp", "WEBP")]
for i in range(count):
    w, h = random.randint(64, 480), random.randint(64, 480)
    img = Image.new("RGB", (w, h), (i * 37 % 256, i * 91 % 256, i * 13 % 256))
    d = ImageDraw.Draw(img)
    for _ in range(6):
        x, y = random.randint(0, w), random.randint(0, h)
        d.ellipse((x, y, x + w // 3, y + h // 3), fill=(random.randint(0, 255), random.randint(0, 255), 90))
    if i % 100 == 99:
        img.save(f"{folder}/p{i:05d}.png")
        subprocess.run(["heif-enc", "-q", "60", "-o", f"{folder}/p{i:05d}.heic", f"{folder}/p{i:05d}.png"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["rm", f"{folder}/p{i:05d}.png"], check=True)
        continue
    ext, fmt = formats[i % len(formats)]
    img.save(f"{folder}/p{i:05d}.{ext}", fmt, **({"quality": 85} if fmt in ("JPEG", "WEBP") else {}))
PY
echo "export of $count pictures ($(ls "$work" | sed 's/.*\.//' | sort | uniq -c | tr '\n' ' ')):"
GALLIVO_SOAK_FOLDER=$work GALLIVO_SOAK_PICTURES=$count "$build/tests/batch_batch_soak_test" | grep -E '^soak:|FAILED|PASSED'
echo "picture list of $list:"
QT_QPA_PLATFORM=offscreen GALLIVO_SOAK_LIST=$list "$build/tests/app_picturelist_soak_test" | grep -E '^list soak:|FAILED|PASSED'
