#!/usr/bin/env bash
# Runs the reference host's convert-folder tour on the samples and checks what it did:
# the plug-in and its four translators as listed, and the converted messages.
# usage: emshost-smoke.sh EMSHOST.exe VORN.dll SAMPLES_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=$1 dll=$2 samples=$3 out=$4

rm -rf "$out"
mkdir -p "$out"
log=$out/emshost.log
"$here/../../tools/wine-run.sh" "$host" "$dll" convert-folder "$samples" "$out" >"$log" 2>&1 || {
  cat "$log"; echo "emshost failed" >&2; exit 1; }
tr -d '\r' <"$log" >"$log.txt"
cat "$log.txt"

fail() { echo "FAILED: $*" >&2; exit 1; }
expect() { grep -qF -- "$1" "$log.txt" || fail "no line with: $1"; }

expect 'ems_plugin_version -> 0 (done): interface version 4'
expect 'plug-in id 1258, 4 translators, description "Vorn Plug-in", icon non-null, 32x32'
expect 'translator 1: name "Vorn Translator", kind 16, flags 32772 (0x8004), icon non-null, 16x16'
expect 'translator 2: name "Vorn Header corrector", kind 16, flags 24080 (0x5E10), icon non-null, 16x16'
expect 'translator 3: name "Vorn-R to Windows-1251", kind 16, flags 32772 (0x8004), icon non-null, 16x16'
expect 'translator 4: name "Windows-1251 to Vorn-R", kind 16, flags 32772 (0x8004), icon non-null, 16x16'
expect 'ems_plugin_finish -> 0 (done)'
expect 'convert-folder: 2 files through translators 3 and 4, 0 failures'
expect 'ems_free: 26 blocks returned, 0 refused'
[ "$(grep -c 'output MIME type record: version 4, MIME version "1.0", "text"/"plain"' "$log.txt")" -eq 4 ] ||
  fail "four text/plain output records expected"

# The two samples carry the same letter: each converts into the other's body, and the
# ASCII header block stays as it was.
body() { sed -n '/^\r$/,$p' "$1"; }
headers() { sed '/^\r$/q' "$1"; }
koi=$samples/message-koi8-r.txt
win=$samples/message-windows-1251.txt
cmp <(body "$out/translator-3/message-koi8-r.txt") <(body "$win") || fail "translator 3 body"
cmp <(body "$out/translator-4/message-windows-1251.txt") <(body "$koi") || fail "translator 4 body"
cmp <(headers "$out/translator-3/message-koi8-r.txt") <(headers "$koi") || fail "translator 3 headers"
cmp <(headers "$out/translator-4/message-windows-1251.txt") <(headers "$win") || fail "translator 4 headers"
echo "emshost smoke test passed"
