#!/usr/bin/env bash
# cmake --install of the build folder into a scratch DESTDIR gives the tree the package holds.
#   install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
"$here/check_tree.sh" "$dest"
