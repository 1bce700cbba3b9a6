#!/usr/bin/env bash
# Extracts the interface texts of app/, batch/ and settings/ with lupdate into
# translations/gallivo_en.ts (translations already there are kept, texts gone from the sources
# dropped) and lists the texts still without English. Fill those in the .ts (Qt Linguist, by hand:
# the English into <translation>, drop type="unfinished", or tools/fill-translations.py), then
# rerun until it reports 0 unfinished. The build turns the .ts into gallivo_en.qm.
#   tools/update-translations.sh          extract into the .ts and report; exit 1 if any unfinished
#   tools/update-translations.sh --check  extract into a temporary copy (the .ts stays as it is)
#                                         and report: fails when a text in the sources lacks English
set -euo pipefail
cd "$(dirname "$0")/.."
ts=translations/gallivo_en.ts
bin=$(qtpaths6 --query QT_HOST_BINS 2>/dev/null || true)
lupdate=${bin:+$bin/}lupdate
[ -x "$lupdate" ] || lupdate=/usr/lib/qt6/bin/lupdate
if [ ! -x "$lupdate" ]; then
  echo "update-translations: lupdate missing (Debian package qt6-l10n-tools)" >&2
  exit 2
fi
target=$ts
if [ "${1:-}" = --check ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  target=$tmp/gallivo_en.ts
  cp "$ts" "$target"
fi
"$lupdate" -silent -source-language zh_CN -target-language en -no-obsolete -locations none \
  app batch settings -ts "$target"
unfinished=$(grep -c 'type="unfinished"' "$target" || true)
total=$(grep -c '<message' "$target" || true)
echo "$ts: $total texts, $unfinished unfinished"
grep -A1 '<source>' "$target" | grep -B1 'type="unfinished"' | grep -o '<source>.*</source>' |
  sed 's/^/  /' || true
[ "$unfinished" -eq 0 ]
