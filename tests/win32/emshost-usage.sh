#!/usr/bin/env bash
# The reference host's exit status. A command line with a typing error anywhere is refused
# before the plug-in is loaded, so that no entry point runs: exit status 2 and no "loaded" line.
# A run in which an entry point answered 1 (failure) ends with 1, one in which none did with 0.
# usage: emshost-usage.sh EMSHOST.exe VORN.dll OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=$1 dll=$2 out=$3

rm -rf "$out"
mkdir -p "$out"
status=0
run_case() {
  local name=$1
  shift
  local log=$out/$name.log rc=0
  "$here/../../tools/wine-run.sh" "$host" "$dll" "$@" >"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" -ne 2 ]; then
    echo "FAILED $name: exit status $rc, expected 2"; cat "$log"; status=1
  elif grep -q '^loaded ' "$log"; then
    echo "FAILED $name: the plug-in was loaded"; cat "$log"; status=1
  else
    echo "ok     $name"
  fi
}

run_case unknown-command version bogus
run_case info-id-not-a-number version info x
run_case can-id-not-a-number version can x text/plain 4
run_case can-kind-not-a-number version can 3 text/plain x
run_case can-kind-out-of-range version can 3 text/plain 99999999999
run_case translate-id-not-a-number version translate x text/plain - in.txt out.txt
run_case translate-too-few-arguments version translate 3 text/plain -
run_case queued-id-not-a-number version queued x - 1
run_case queued-flag-not-a-number version queued 2 - x

run_status() {
  local name=$1 expected=$2
  shift 2
  local log=$out/$name.log rc=0
  "$here/../../tools/wine-run.sh" "$host" "$dll" "$@" >"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" -ne "$expected" ]; then
    echo "FAILED $name: exit status $rc, expected $expected"; cat "$log"; status=1
  else
    echo "ok     $name"
  fi
}

printf 'Subject: test\r\n\r\n\xf0\xd2\xc9\xd7\xc5\xd4\r\n' >"$out/in.txt"
in=Z:$(realpath "$out/in.txt")
missing=Z:$(realpath -m "$out/missing.txt")
run_status translations-done 0 init translate 3 text/plain - "$in" "$in.out" \
  translate 2 text/plain K "$in" "$in.2" finish
run_status translation-failed 1 init translate 3 text/plain - "$missing" "$in.out" finish
# The failure is remembered past calls that succeed after it.
run_status failure-then-success 1 init translate 4 text/plain - "$missing" "$in.out" \
  translate 4 text/plain - "$in" "$in.out" finish
# Declining and "unknown translator" are answers, not failures.
run_status answers-that-are-no-failure 0 init can 3 text/html 4 info 7 finish
run_status version-only 0 version
exit $status
