#!/usr/bin/env bash
# vorn.exe under Wine on a pipe and on a file: bytes through unchanged by the C runtime (no CR
# added, NUL and Ctrl+Z passed), in place, the version text from its resource, a missing file.
# usage: vorn-exe-smoke.sh VORN.exe WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1 work=$(realpath -m "$2")
run() { "$here/../../tools/wine-run.sh" "$exe" "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# Привет in koi8-r, an LF, NUL, Ctrl+Z, then Привет in Windows-1251 as the expectation.
printf '\xf0\xd2\xc9\xd7\xc5\xd4\n\x00\x1az' >"$work/koi.txt"
printf '\xcf\xf0\xe8\xe2\xe5\xf2\n\x00\x1az' >"$work/expected.txt"

run convert --to windows-1251 <"$work/koi.txt" >"$work/piped.txt" 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "convert on a pipe"; }
cmp "$work/piped.txt" "$work/expected.txt" || fail "convert on a pipe gave other bytes"

cp "$work/koi.txt" "$work/inplace.txt"
run convert --to windows-1251 -i "Z:$work/inplace.txt" </dev/null >/dev/null 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "convert in place"; }
cmp "$work/inplace.txt" "$work/expected.txt" || fail "convert in place gave other bytes"
[ "$(ls "$work")" = "$(printf 'err.txt\nexpected.txt\ninplace.txt\nkoi.txt\npiped.txt')" ] ||
  fail "files left behind: $(ls "$work")"

# On an English system (code page 1252): a Cyrillic file name reaches the file functions whole,
# and decode-utf8 gives Windows-1251.
printf '\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n' >"$work/Привет.txt"
LC_ALL=C.UTF-8 run decode-utf8 "Z:$work/Привет.txt" </dev/null >"$work/decoded.txt" 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "decode-utf8 of a file with a Cyrillic name"; }
cmp "$work/decoded.txt" <(printf '\xcf\xf0\xe8\xe2\xe5\xf2\n') || fail "decode-utf8 gave other bytes"
LC_ALL=C.UTF-8 run decode-utf8 -i "Z:$work/Привет.txt" </dev/null >/dev/null 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "decode-utf8 in place on a Cyrillic name"; }
cmp "$work/Привет.txt" "$work/decoded.txt" || fail "decode-utf8 in place gave other bytes"
rm "$work/Привет.txt" "$work/decoded.txt"

version=$(run --version </dev/null)
[ "$version" = "vorn (Vorn Plug-in) 2.0.46" ] || fail "version: $version"

status=0
missing="Z:${work//\//\\}\\missing.txt"
run decode-qp "$missing" </dev/null >/dev/null 2>"$work/err.txt" || status=$?
[ $status -eq 1 ] || fail "a missing file gave status $status"
# Named as given: a backslash separates folders, it is no character to escape.
grep -qF "vorn: $missing: " "$work/err.txt" || fail "the error does not name the file as given: $(cat "$work/err.txt")"
echo "vorn.exe: pipe, in place, version and a missing file as expected"
