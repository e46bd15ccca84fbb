#!/usr/bin/env bash
# `cmake --install` puts the vorn program and its man page under the prefix, and the installed
# program runs.
# usage: install-check.sh CMAKE BUILD_DIR PREFIX MAN_PAGE
set -euo pipefail
cmake=$1 build=$2 prefix=$3 man=$4
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/vorn" ] || fail "no $prefix/bin/vorn"
cmp "$prefix/share/man/man1/vorn.1" "$man" || fail "the man page is not installed as vorn(1)"
version=$("$prefix/bin/vorn" --version)
[ "$version" = "vorn (Vorn Plug-in) 2.0.46" ] || fail "installed vorn says: $version"
echo "installed: bin/vorn ($version), share/man/man1/vorn.1"
