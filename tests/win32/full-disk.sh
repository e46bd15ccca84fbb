#!/usr/bin/env bash
# Writes onto a full file system through the real plug-in: every translator that writes a file
# must answer 1, leave no file (finished, partial or temporary) and leave its input as it was,
# also when the host passes the same path as input and output.
# usage: full-disk.sh EMSHOST.exe VORN.dll WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=$1 dll=$2 work=$(realpath -m "$3")

fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/disk" "$work/full"
# A message of a few lines (well under 4 KiB, which a C runtime would keep in its buffer until
# the close) and one of several blocks.
printf 'Subject: test\r\nMime-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n\xf0\xd2\xc9\xd7\xc5\xd4\r\n' >"$work/disk/small.txt"
for i in $(seq 1 20000); do printf 'line %05d \xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2\r\n' "$i"; done \
  >"$work/disk/large.txt"

win() { echo "Z:$1"; }
run_host() {
  "$here/../../tools/wine-run.sh" "$host" "$dll" init "$@" finish >"$work/host.log" 2>&1 || true
  tr -d '\r' <"$work/host.log" >"$work/host.txt"
}
# Each translator writing into the full folder, and each rewriting a file there in place.
translations() {
  local full=$1
  for t in 2 3 4; do
    for m in small large; do
      echo translate $t text/plain - "$(win "$work/disk/$m.txt")" "$(win "$full/out-$t-$m.txt")"
      echo translate $t text/plain - "$(win "$full/$m.txt")" "$(win "$full/$m.txt")"
    done
  done
}

if [ "$(id -u)" = 0 ]; then
  mount -t tmpfs -o size=8m,mode=0777 vorn-full-disk "$work/full"
  trap 'umount "$work/full"' EXIT
  cp "$work/disk/small.txt" "$work/disk/large.txt" "$work/full/"
  # Fill what is left, to the last page.
  dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null || true
  before=$(cd "$work/full" && ls -A | sort)
  # shellcheck disable=SC2046
  run_host $(translations "$work/full")
  cat "$work/host.txt"
  [ "$(grep -c '^ems_translate_file .*: 1 (failure)' "$work/host.txt")" -eq 12 ] ||
    fail "every write onto the full disk should answer 1"
  grep -q "output MIME type record:" "$work/host.txt" && fail "a failed translation handed over a MIME type record"
  after=$(cd "$work/full" && ls -A | sort)
  [ "$before" = "$after" ] || fail "files left on the full disk: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
  for m in small large; do
    cmp "$work/disk/$m.txt" "$work/full/$m.txt" || fail "input $m.txt changed"
  done
  # With room again, the very same calls succeed: the failures above came from the full disk.
  rm "$work/full/filler"
  # shellcheck disable=SC2046
  run_host $(translations "$work/full")
  [ "$(grep -c '^ems_translate_file .*: 0 (done)' "$work/host.txt")" -eq 12 ] || {
    cat "$work/host.txt"; fail "translations with room on the disk should answer 0"; }
  [ -z "$(cd "$work/full" && ls -A | grep '^~vorn')" ] || fail "temporary files left"
  echo "full-disk test passed on a filled tmpfs"
else
  # Without the right to mount, Wine's view of /dev/full: the output cannot be made there, and
  # nothing is left in its folder.
  run_host translate 3 text/plain - "$(win "$work/disk/small.txt")" 'Z:\dev\full'
  cat "$work/host.txt"
  grep -q '^ems_translate_file .*: 1 (failure)' "$work/host.txt" || fail "writing to Z:\\dev\\full should answer 1"
  ls -A /dev | grep -q '^~vorn' && fail "temporary file left in /dev"
  echo "full-disk test passed on Z:\\dev\\full (no tmpfs: not root)"
fi
