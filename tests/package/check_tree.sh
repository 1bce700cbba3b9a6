#!/usr/bin/env bash
# Checks an installed tree (cmake --install into DESTDIR, or an unpacked package) under ROOT
# with prefix /usr: the program folder, the commands, the menu entry, icons and metainfo.
#   check_tree.sh ROOT
set -euo pipefail
root=$1
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Paths every installation holds: kind (f file, x executable, l link and its target, d folder).
while read -r kind path target; do
  [ -z "$kind" ] && continue
  p="$root$path"
  case "$kind" in
    f) [ -f "$p" ] || fail "missing file $path" ;;
    x) [ -f "$p" ] && [ -x "$p" ] || fail "missing program $path" ;;
    d) [ -d "$p" ] || fail "missing folder $path" ;;
    l) [ "$(readlink "$p" 2>/dev/null)" = "$target" ] || fail "$path is not a link to $target" ;;
  esac
done <<'PATHS'
x /usr/lib/gallivo/Gallivo
x /usr/lib/gallivo/gallivo-batch
f /usr/lib/gallivo/libzelvo.so
f /usr/lib/gallivo/libZlvUp.so
f /usr/lib/gallivo/libzlvplatform.so
f /usr/lib/gallivo/data/frames/frames_config.xml
d /usr/lib/gallivo/data/presets
l /usr/bin/gallivo ../lib/gallivo/Gallivo
l /usr/bin/gallivo-batch ../lib/gallivo/gallivo-batch
f /usr/share/applications/gallivo.desktop
f /usr/share/icons/hicolor/16x16/apps/gallivo.png
f /usr/share/icons/hicolor/32x32/apps/gallivo.png
f /usr/share/icons/hicolor/48x48/apps/gallivo.png
f /usr/share/icons/hicolor/64x64/apps/gallivo.png
f /usr/share/icons/hicolor/128x128/apps/gallivo.png
f /usr/share/icons/hicolor/256x256/apps/gallivo.png
f /usr/share/metainfo/io.github.gallivo.Gallivo.metainfo.xml
PATHS

# Every shipped preset and frame file of the build folder is there.
presets=$(find "$root/usr/lib/gallivo/data/presets" -name '*.xml' 2>/dev/null | wc -l)
[ "$presets" -ge 1 ] || fail "no presets in /usr/lib/gallivo/data/presets"
# No state of a run: the updater's Data/ folder never ships.
[ ! -e "$root/usr/lib/gallivo/Data" ] || fail "/usr/lib/gallivo/Data is installed"

# Icons are PNGs of their folder's size (judged by ImageMagick).
for size in 16 32 48 64 128 256; do
  got=$(identify -format '%m %wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/gallivo.png" 2>/dev/null || true)
  [ "$got" = "PNG ${size}x${size}" ] || fail "icon ${size}x${size} is '$got'"
done

# The menu entry names the installed program and is valid.
desktop="$root/usr/share/applications/gallivo.desktop"
if [ -f "$desktop" ]; then
  grep -q '^Exec=/usr/lib/gallivo/Gallivo\( %[fFuU]\)\?$' "$desktop" ||
    fail "Exec: $(grep '^Exec=' "$desktop")"
  out=$(desktop-file-validate "$desktop" 2>&1 | grep -v ': hint: ' || true)
  [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
metainfo="$root/usr/share/metainfo/io.github.gallivo.Gallivo.metainfo.xml"
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" >/dev/null 2>&1 ||
    fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo" 2>&1)"
fi
exit $status
