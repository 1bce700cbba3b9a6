#!/usr/bin/env bash
# Writes the README's screenshots into docs/screenshots, in Chinese and in English, and small
# copies for the help pages into data/help/images: Gallivo under Xvfb with a few real
# photographs (Debian package mate-backgrounds) in the list. Needs the build folder
# (tools/run.sh or cmake --build build), xvfb-run and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
photos=(/usr/share/backgrounds/mate/nature/{FreshFlower,GreenMeadow,Garden,LadyBird,Aqua}.jpg)
for p in "${photos[@]}"; do
  [ -f "$p" ] || { echo "screenshots: $p missing: install the Debian package mate-backgrounds" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run missing: install the Debian package xvfb" >&2; exit 1; }
cmake --preset default >/dev/null
cmake --build build -j2 --target gallivo_screenshots zelvo gallivo_data
# A home of its own: the user's settings and folders stay untouched.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for v in XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; do
  mkdir -p "$scratch/$v"; chmod 700 "$scratch/$v"; export "$v=$scratch/$v"
done
export XDG_CONFIG_DIRS="$scratch/etc" TMPDIR="$scratch" GALLIVO_PROGRAM_DIR="$PWD/build"
mkdir -p docs/screenshots "$scratch/export"
# Chinese (the default, also Qt's own dialogs and buttons), then English (files ending "-en.png").
for lang in zh en; do
  rm -rf "$scratch/export" && mkdir -p "$scratch/export"
  GALLIVO_LANG=$lang xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" \
    build/app/gallivo_screenshots docs/screenshots "$scratch/export" "${photos[@]}"
done

# The help pages' guide shows the same windows, smaller (data/help/images). ImageMagick's
# convert (Debian package imagemagick) shrinks them and keeps 256 colours.
mkdir -p data/help/images
for shot in main-window:640 settings-frames:560 settings-watermark:560 settings-canvas:560 \
            progress-window:462; do
  convert "docs/screenshots/${shot%%:*}.png" -resize "${shot##*:}x>" -strip -colors 256 \
    -define png:compression-level=9 "data/help/images/${shot%%:*}.png"
done

# A high-density screen: everything drawn at twice the pixels, the tiles' thumbnails included.
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1800x24 -dpi 96" \
  build/app/gallivo_screenshots --list-only -2x docs/screenshots "$scratch/export" "${photos[@]}"
