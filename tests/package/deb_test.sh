#!/usr/bin/env bash
# The Debian package: the tree, owners and modes, stripped binaries, the declared
# dependencies, the documentation files and lintian without errors.
#   deb_test.sh DEB
set -euo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
dpkg-deb -x "$deb" "$dest"
"$here/check_tree.sh" "$dest" || status=1

for f in /usr/share/doc/gallivo/copyright /usr/share/doc/gallivo/changelog.Debian.gz; do
  [ -f "$dest$f" ] || fail "missing $f"
done
head -1 "$dest/usr/share/doc/gallivo/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
version=$(dpkg-deb -f "$deb" Version)
zcat "$dest/usr/share/doc/gallivo/changelog.Debian.gz" | head -1 | grep -qF "gallivo ($version)" ||
  fail "changelog does not start with $version"
grep -qF "version=\"${version%-*}\"" "$dest/usr/share/metainfo/io.github.gallivo.Gallivo.metainfo.xml" ||
  fail "metainfo has no release ${version%-*}"

# Every entry belongs to root; folders 755, files 644, the two programs 755.
bad=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" {print $6}')
[ -z "$bad" ] || fail "not owned by root: $bad"
while read -r mode path; do
  case "$path" in
    ./usr/lib/gallivo/Gallivo | ./usr/lib/gallivo/gallivo-batch) want=-rwxr-xr-x ;;
    */) want=drwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "${mode:0:1}" = l ] && continue
  [ "$mode" = "$want" ] || fail "$path is $mode, not $want"
done < <(dpkg-deb -c "$deb" | awk '{print $1, $6}')

# Stripped: no symbol table and no debugging sections left.
while IFS= read -r -d '' f; do
  info=$(file -b "$f")
  case "$info" in
    ELF*) [[ "$info" == *", stripped"* ]] || fail "not stripped: ${f#"$dest"}" ;;
  esac
done < <(find "$dest/usr/lib/gallivo" -type f -print0)

# Dependencies: what dpkg-shlibdeps found (the C library, Qt, the codecs of the engine) and
# what the program needs at run time besides.
depends=$(dpkg-deb -f "$deb" Depends)
for want in libc6 libqt6widgets6 libjpeg62-turbo libheif1 qt6-qpa-plugins fonts-wqy-zenhei; do
  [[ ", $depends," == *", $want "* || ", $depends," == *", $want,"* ]] || fail "Depends lacks $want: $depends"
done

out=$(lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb" 2>&1) ||
  fail "lintian: $out"
[ -z "$out" ] || echo "$out"
exit $status
