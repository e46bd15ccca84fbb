#!/usr/bin/env bash
# The main job: the reference host loads the real Vorn.dll under Wine, lists the plug-in and
# its four translators, converts the sample messages with translators 3 and 4, and runs the
# header corrector (translator 2) on the outgoing sample as the host does before sending.
# Builds nothing: `make run` builds build/win32 first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${VORN_BUILD_DIR:-build/win32}
for f in "$build/emshost.exe" "$build/Vorn.dll"; do
  [ -f "$f" ] || { echo "$f is missing: build it first (make win32)" >&2; exit 1; }
done
export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$PWD/$build/wineprefix}
out=$build/samples-out
rm -rf "$out"
mkdir -p "$out/translator-2"
outgoing=samples/outgoing/reply-windows-1251.eml
# Wine's background processes inherit the output, so it goes to a file and not into a pipe;
# the wineserver stops while the display is still there.
log=$out/emshost.log
status=0
xvfb-run -a bash -c '
  status=0
  tools/wine-run.sh "$1" "$2" convert-folder samples "$3" \
    init translate 2 text/plain - "$5" "$3/translator-2/${5##*/}" finish >"$4" 2>&1 || status=$?
  WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1
  wait
  exit $status' run-main-job "$build/emshost.exe" "$build/Vorn.dll" "$out" "$log" "$outgoing" || status=$?
tr -d '\r' <"$log"
echo "header corrector: $outgoing -> $out/translator-2/${outgoing##*/}:"
grep -a -E '^(Content-Type|X-Vorn-Plugin-Info):' "$out/translator-2/${outgoing##*/}" | tr -d '\r' | sed 's/^/  /'
[ $status -eq 0 ] || exit $status

# The interactive translator: on a display of your own, the window on a Russian message, for
# you to try; without one, pictures of every window beside the other output.
message=samples/message-koi8-r.txt
if [ -n "${DISPLAY:-}" ]; then
  mkdir -p "$out/translator-1"
  echo "translator 1: the window is open on $message; \"Save and exit\" writes $out/translator-1/"
  tools/wine-run.sh "$build/emshost.exe" "$build/Vorn.dll" init \
    translate 1 text/plain - "$message" "$out/translator-1/${message##*/}" finish \
    >"$out/translator-1.log" 2>&1 || status=$?
  tr -d '\r' <"$out/translator-1.log" | grep -a 'ems_translate_file 1' || true
  WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
else
  VORN_SHOTS_OUT=$out/screenshots tools/screenshots.sh >"$out/screenshots.log" 2>&1 || status=$?
  echo "translator 1 (no display): screenshots of every window in $out/screenshots/"
fi
exit $status
