#!/usr/bin/env bash
# Builds the Debian package gallivo_<version>-<revision>_amd64.deb from a Release build without
# the update check (CMake preset "package", GALLIVO_UPDATES=OFF) and checks it with lintian.
#   tools/package.sh [build folder] [output folder]     (default: build-package, both)
# Needs dpkg-dev, lintian, appstream and desktop-file-utils (tools/install-deps.sh package);
# no fakeroot: dpkg-deb --root-owner-group makes every entry root's.
#
# lintian findings we keep (none is an error):
#   - W no-manual-page for gallivo and gallivo-batch: gallivo-batch --help and the README
#     describe them; a manual page is still to be written.
#   - initial-upload-closes-no-bugs (suppressed): the package is not built for the archive.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
build=${1:-$src/build-package}
out=${2:-$build}
revision=1
# Needed at run time beyond the linked libraries dpkg-shlibdeps finds: Qt's X11 platform
# plugin (no window without it) and the hei font of the interface and the default watermark.
extra_depends="qt6-qpa-plugins, fonts-wqy-zenhei"

"$src/tools/install-deps.sh" package

# Debian's optimisation and hardening flags (-O2: also what the packages of the archive use;
# GCC 12 at -O3 warns falsely inside std::u16string). No -g: the binaries are stripped.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cflags=$(echo "$CPPFLAGS $CFLAGS" | sed -e 's/ -g / /; s/ -ffile-prefix-map=[^ ]*//')
cxxflags=$(echo "$CPPFLAGS $CXXFLAGS" | sed -e 's/ -g / /; s/ -ffile-prefix-map=[^ ]*//')
cmake --preset package -S "$src" -B "$build" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j2

# shellcheck source=/dev/null
. "$build/packaging/version.env"
if [ "$GALLIVO_UPDATES" != 0 ]; then
  echo "package: $build is configured with GALLIVO_UPDATES=ON; the package needs it OFF" >&2
  exit 1
fi
deb_version="$GALLIVO_VERSION-$revision"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/debian/gallivo"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

# A Data/ folder in the program folder would be the updater's: the package must not ship one.
if [ -e "$root/usr/lib/gallivo/Data" ]; then
  echo "package: the install holds usr/lib/gallivo/Data" >&2
  exit 1
fi

# Binaries stripped as dh_strip does; shared libraries are not executable.
while IFS= read -r -d '' f; do
  case "$(file -b "$f")" in
    ELF*shared\ object*) if [[ "$f" == *.so* ]]; then
                            strip --remove-section=.comment --remove-section=.note --strip-unneeded "$f"
                          else
                            strip --remove-section=.comment --remove-section=.note "$f"
                          fi ;;
    ELF*executable*) strip --remove-section=.comment --remove-section=.note "$f" ;;
  esac
done < <(find "$root" -type f -print0)
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
for program in Gallivo gallivo-batch; do
  [ -f "$root/usr/lib/gallivo/$program" ] && chmod 0755 "$root/usr/lib/gallivo/$program"
done

# Documentation: the copyright file and the changelog of this version.
doc="$root/usr/share/doc/gallivo"
install -d -m 0755 "$doc"
install -m 0644 "$src/packaging/copyright" "$doc/copyright"
{
  echo "gallivo ($deb_version) unstable; urgency=medium"
  echo
  echo "  * Gallivo $GALLIVO_VERSION as a Debian package: the program folder in"
  echo "    /usr/lib/gallivo, no update check and no statistics pings."
  echo
  echo " -- The Gallivo developers <maintainers@gallivo.invalid>  $(LC_ALL=C date -R -u -d "$GALLIVO_RELEASE_DATE 12:00")"
} | gzip -9n > "$doc/changelog.Debian.gz"
chmod 0644 "$doc/changelog.Debian.gz"

# The metainfo and the menu entry must be valid before they go out.
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$root/usr/share/applications/gallivo.desktop"

# Dependencies: the libraries every binary links, the engine's and updater's included (the
# program loads those by path, so they are listed here as well as found).
mkdir -p "$work/debian"
printf 'Source: gallivo\nMaintainer: x\n\nPackage: gallivo\nArchitecture: amd64\n' > "$work/debian/control"
elves=()
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' && elves+=("$f")
done < <(find "$root/usr/lib/gallivo" -type f -print0)
install -d -m 0755 "$root/DEBIAN"
# Our private libraries carry no version in their names; dpkg-shlibdeps says so for each.
if ! (cd "$work" && dpkg-shlibdeps -O -e"${elves[@]#"$work"/}") >"$work/substvars" \
       2>"$work/shlibdeps.log"; then
  cat "$work/shlibdeps.log" >&2
  exit 1
fi
grep -v "can't extract name and version from library name" "$work/shlibdeps.log" >&2 || true
shlibs=$(sed -n 's/^shlibs:Depends=//p' "$work/substvars")
[ -n "$shlibs" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
sed -e "s/@DEB_VERSION@/$deb_version/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
  -e "s/@DEPENDS@/$shlibs, $extra_depends/" "$src/packaging/control.in" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb="$out/gallivo_${deb_version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "package: $deb"

# lintian: no errors; the warnings we keep are listed at the top.
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb"
