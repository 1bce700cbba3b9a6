#!/usr/bin/env bash
# Renders every help page of the build folder (build/help, Chinese and English) whole, with headless
# Chromium at the main window's width, 870 pixels, into a folder (default build/help-shots), to
# look at: nothing cut off, the Chinese drawn in a CJK face. Installs headless Chromium through
# tools/install-deps.sh screenshots (as root when missing) and configures the build folder.
#   tools/help-screenshots.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh screenshots
[ -d build/help ] || cmake --preset default >/dev/null
out=$(realpath -m "${1:-build/help-shots}")
mkdir -p "$out"
# Chromium keeps a profile; it goes with the run.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for page in build/help/*.html build/help/en/*.html; do
  rel=${page#build/help/}
  shot="$out/${rel//\//-}"
  shot="${shot%.html}.png"
  # --no-sandbox: the tests and tools run as root, where Chromium's sandbox refuses to start.
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
    --window-size=870,3600 --screenshot="$shot" "file://$PWD/$page" >/dev/null 2>&1
  [ -s "$shot" ] || { echo "help-screenshots: no picture for $page" >&2; exit 1; }
  echo "$shot"
done
