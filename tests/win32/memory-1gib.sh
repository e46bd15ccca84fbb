#!/usr/bin/env bash
# The plug-in's memory on a 1 GiB message, measured in the reference host under Wine: for each of
# translators 2, 3 and 4, one emshost.exe process runs init, then the translation, and prints its
# memory before and after (GetProcessMemoryInfo). The plug-in's extra memory is the growth of the
# peak working set during the call; Wine's private-bytes counter does not follow the heap (a
# build that held whole messages grew its working set by 396 MiB on 64 MiB and its private bytes
# by 0.2 MiB), so it is printed but not the figure. As a cross-check from outside, the Wine
# process's maximum resident set (getrusage, /usr/bin/time) beside that of a run without the
# translation. Not a unit test: it writes two files of 1 GiB.
# usage: tests/win32/memory-1gib.sh [BUILD_DIR [MIB]]   (default build/win32, 1024)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/win32}
mib=${2:-1024}
work=$(realpath -m "$build/memory-1gib")
mkdir -p "$work"
export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$(realpath -m "$build/wineprefix")}
in=$work/message-$mib.eml
if [ ! -f "$in" ]; then
  # An outgoing multipart message: Russian text parts labelled iso-8859-1, which the corrector
  # rewrites, with Windows-1251 bodies of mail-length lines.
  python3 - "$in" "$mib" <<'PY'
import sys
head = (b"From: anna@example.org\r\nTo: boris@example.org\r\nSubject: large\r\n"
        b"Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"part\"\r\n\r\n"
        b"preamble\r\n")
line = ("\u042d\u0442\u043e \u043f\u0438\u0441\u044c\u043c\u043e \u043d\u0430\u043f\u0438\u0441"
        "\u0430\u043d\u043e \u043f\u043e-\u0440\u0443\u0441\u0441\u043a\u0438, \u0447\u0442\u043e"
        "\u0431\u044b \u043f\u0440\u043e\u0432\u0435\u0440\u0438\u0442\u044c \u043f\u043e\u0447"
        "\u0442\u0443.\r\n").encode("cp1251")
part = (b"--part\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n" + line * 10000)
total = int(sys.argv[2]) * 1048576
with open(sys.argv[1], "wb") as f:
    f.write(head)
    written = len(head)
    while written + len(part) < total:
        f.write(part)
        written += len(part)
    f.write(b"--part--\r\n")
PY
fi
echo "input: $(stat -c %s "$in") bytes"
rss() { /usr/bin/time -f %M -o "$1" xvfb-run -a tools/wine-run.sh "${@:2}"; }
rss "$work/baseline.rss" "$build/emshost.exe" "$build/Vorn.dll" init memory finish >"$work/baseline.log" 2>&1 || true
echo "no translation: maximum resident set $(cat "$work/baseline.rss") KiB"
for t in 2 3 4; do
  out=$work/out-$t.eml
  log=$work/translator-$t.log
  start=$(date +%s)
  rss "$work/translator-$t.rss" "$build/emshost.exe" "$build/Vorn.dll" init memory \
    translate $t text/plain - "Z:$in" "Z:$out" memory finish >"$log" 2>&1 || true
  end=$(date +%s)
  tr -d '\r' <"$log" | python3 -c '
import re, sys
t, seconds, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = sys.stdin.read()
result = re.search(r"ems_translate_file .*: (\d+) \(", text)
mem = [tuple(map(int, m)) for m in re.findall(
    r"memory: peak private (\d+) KiB, private (\d+) KiB, peak working set (\d+) KiB, working set (\d+) KiB", text)]
if not result or len(mem) != 2:
    print(text); sys.exit(1)
(pp0, p0, pw0, w0), (pp1, p1, pw1, w1) = mem
print(f"translator {t}: result {result.group(1)}, {seconds} s, output {size} bytes; "
      f"peak private {pp0} -> {pp1} KiB (+{(pp1 - pp0) / 1024:.1f} MiB), "
      f"peak working set {pw0} -> {pw1} KiB (+{(pw1 - pw0) / 1024:.1f} MiB), "
      f"maximum resident set {sys.argv[4]} KiB")
sys.exit(0 if result.group(1) == "0" else 1)
' "$t" $((end - start)) "$(stat -c %s "$out" 2>/dev/null || echo 0)" "$(tail -1 "$work/translator-$t.rss")"
  rm -f "$out"
done
