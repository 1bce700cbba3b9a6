#!/usr/bin/env bash
# Installs the Debian package, uses it from /usr/bin and removes it again (as root).
#   tools/check-package.sh [DEB]                 on this machine (Debian 12)
#   tools/check-package.sh --debootstrap [DEB]   in a fresh debootstrap bookworm root that
#                                                gets only what the package declares
# DEB defaults to the newest build-package/gallivo_*_amd64.deb (tools/package.sh).
# Checks: apt-get install ./gallivo_*.deb; gallivo-batch --help and one exported picture
# (judged by ImageMagick's identify); gallivo under Xvfb shows its window and stays up; user
# state lands in the user's XDG folders and nothing new in /usr/lib/gallivo (no Data/);
# dpkg -r removes every file dpkg -L listed.
# --debootstrap needs a Debian mirror (DEBIAN_MIRROR, default http://deb.debian.org/debian);
# the minbase root is made once and kept as a tarball (GALLIVO_BOOKWORM_TARBALL), each run
# unpacks a fresh copy. It takes several minutes and is not part of CI.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
mode=host
if [ "${1:-}" = --debootstrap ]; then
  mode=debootstrap
  shift
fi
deb=${1:-$(ls -t "$src"/build-package/gallivo_*_amd64.deb 2>/dev/null | head -1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "check-package: no package (run tools/package.sh first)" >&2
  exit 2
fi
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: run as root" >&2
  exit 2
fi
"$src/tools/install-deps.sh" package

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

work=$(mktemp -d /var/tmp/gallivo-check.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "$mode" = debootstrap ]; then
    for m in "$work/root/tmp/.X11-unix" "$work/root/dev" "$work/root/proc"; do
      mountpoint -q "$m" && umount -l "$m"
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The picture to export, made by an outside tool.
convert -size 320x240 gradient:orange-navy "$work/photo.jpg"

# root: the system the package goes into; run: how a command runs there.
if [ "$mode" = host ]; then
  root=
  runner=()
  if dpkg-query -W -f='${Status}' gallivo 2>/dev/null | grep -q 'install ok installed'; then
    echo "check-package: gallivo is installed already; remove it first (dpkg -r gallivo)" >&2
    exit 2
  fi
else
  mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
  tarball=${GALLIVO_BOOKWORM_TARBALL:-/var/cache/gallivo/bookworm-minbase.tar.gz}
  if [ ! -f "$tarball" ]; then
    echo "check-package: debootstrap bookworm from $mirror (once; kept as $tarball)"
    mkdir -p "$(dirname "$tarball")"
    debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" ||
      { tail -20 "$work/debootstrap.log" >&2; exit 1; }
    tar -C "$work/base" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
    rm -rf "$work/base"
  fi
  root="$work/root"
  mkdir -p "$root"
  tar -C "$root" -xzf "$tarball"
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  mkdir -p "$root/tmp/.X11-unix" /tmp/.X11-unix
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  echo "deb $mirror bookworm main" > "$root/etc/apt/sources.list"
  runner=(chroot "$root")
  "${runner[@]}" apt-get update -qq >/dev/null
fi

# Install through apt, which fetches what the package declares (only Depends in the fresh
# root: what the program cannot run without).
cp "$deb" "$root/tmp/"
apt_options=(-y -qq)
[ "$mode" = debootstrap ] && apt_options+=(--no-install-recommends)
if "${runner[@]}" env DEBIAN_FRONTEND=noninteractive sh -c \
    "cd /tmp && apt-get install ${apt_options[*]} ./$(basename "$deb")" >"$work/apt.log" 2>&1; then
  pass "apt-get install ./$(basename "$deb")"
else
  cat "$work/apt.log" >&2
  echo "check-package: the package did not install" >&2
  exit 1
fi
"${runner[@]}" dpkg -L gallivo > "$work/listed"
"${runner[@]}" dpkg-query -W -f='${Depends}\n' gallivo | sed 's/^/   depends: /'

# A fresh user: nothing of this machine's own settings.
user_home=/tmp/gallivo-check-home
rm -rf "$root$user_home"
mkdir -p "$root$user_home"
user_env=(env -i HOME="$user_home" XDG_DATA_HOME="$user_home/data" XDG_CONFIG_HOME="$user_home/config"
  XDG_RUNTIME_DIR="$user_home/run" PATH=/usr/bin:/bin LANG=C.UTF-8)
mkdir -p "$root$user_home/run" && chmod 0700 "$root$user_home/run"

# gallivo-batch from /usr/bin.
if "${runner[@]}" "${user_env[@]}" /usr/bin/gallivo-batch --help >"$work/help.txt" 2>&1 &&
   grep -q 'gallivo-batch' "$work/help.txt"; then
  pass "gallivo-batch --help"
else
  fail "gallivo-batch --help: $(head -5 "$work/help.txt")"
fi
cp "$work/photo.jpg" "$root$user_home/photo.jpg"
if "${runner[@]}" "${user_env[@]}" /usr/bin/gallivo-batch -q -o "$user_home/out" --set bPhotoResize=1 \
     --set nResizeSimpleType=3 --set nResizeWidth=160 --set nResizeQuality=0 "$user_home/photo.jpg" \
     >"$work/batch.txt" 2>&1; then
  size=$(identify -format '%m %wx%h' "$root$user_home/out/photo.jpg" 2>/dev/null || true)
  if [ "$size" = "JPEG 160x120" ]; then
    pass "gallivo-batch exported photo.jpg as $size"
  else
    fail "gallivo-batch output is '$size', not JPEG 160x120"
  fi
else
  fail "gallivo-batch export: $(cat "$work/batch.txt")"
fi

# gallivo under Xvfb: its main window shows and it stays up.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -S "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
"${runner[@]}" "${user_env[@]}" DISPLAY="$display" /usr/bin/gallivo >"$work/gallivo.txt" 2>&1 &
gallivo_pid=$!
window=
for _ in $(seq 100); do
  window=$(DISPLAY="$display" xdotool search --onlyvisible --name '^Gallivo$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$gallivo_pid" 2>/dev/null || break
  sleep 0.2
done
# The main window, not a message box of the same title: at least 870 x 600.
width=0
[ -n "$window" ] && width=$(DISPLAY="$display" xwininfo -id "$window" | sed -n 's/.*Width: //p')
if [ -n "$window" ] && [ "${width:-0}" -ge 870 ]; then
  sleep 3
  if kill -0 "$gallivo_pid" 2>/dev/null; then
    pass "gallivo shows its main window ($(DISPLAY="$display" xwininfo -id "$window" | sed -n 's/.*geometry //p')) and stays up"
  else
    fail "gallivo ended within 3 s of showing its window: $(cat "$work/gallivo.txt")"
  fi
else
  fail "gallivo showed no main window (found '$window', width $width): $(cat "$work/gallivo.txt")"
fi
# Asked to stop, it saves the settings: into the user's folder.
kill -TERM "$gallivo_pid" 2>/dev/null || true
for _ in $(seq 50); do
  kill -0 "$gallivo_pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$gallivo_pid" 2>/dev/null; then
  fail "gallivo did not end on SIGTERM"
  kill -KILL "$gallivo_pid"
fi
wait "$gallivo_pid" 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
if [ -f "$root$user_home/data/Gallivo/settings.xml" ]; then
  pass "settings saved in \$XDG_DATA_HOME/Gallivo/settings.xml"
else
  fail "no settings in \$XDG_DATA_HOME/Gallivo: $(cd "$root$user_home" && find . | head -20)"
fi

# Nothing in the program folder but what the package installed: no Data/ of the updater.
[ -e "$root/usr/lib/gallivo/Data" ] && fail "/usr/lib/gallivo/Data exists"
extra=$(comm -13 <(sort "$work/listed") <(cd "$root/" && find usr/lib/gallivo | sed 's|^|/|' | sort))
if [ -n "$extra" ]; then
  fail "files in /usr/lib/gallivo the package did not install: $extra"
else
  pass "/usr/lib/gallivo holds only the package's files"
fi

# Removal: every file gone, and the package's own folders too.
"${runner[@]}" dpkg -r gallivo >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
left=()
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  if [ -L "$root$path" ] || [ -f "$root$path" ]; then
    left+=("$path")
  elif [ -d "$root$path" ]; then
    case "$path" in
      /usr/lib/gallivo* | /usr/share/doc/gallivo*) left+=("$path") ;;
    esac
  fi
done < "$work/listed"
if [ ${#left[@]} -eq 0 ]; then
  pass "dpkg -r removed all $(wc -l < "$work/listed") listed paths"
else
  fail "left after dpkg -r: ${left[*]}"
fi
[ -e "$root/usr/lib/gallivo" ] && fail "/usr/lib/gallivo is still there: $(find "$root/usr/lib/gallivo")"

rm -rf "$root$user_home"
if [ "$failures" -ne 0 ]; then
  echo "check-package ($mode): $failures failed" >&2
  exit 1
fi
echo "check-package ($mode): all passed"
