#!/usr/bin/env bash
# Translator 3 on a 256 MiB Vorn-R message (native, optimised build), beside what a user would run
# instead: `iconv -f KOI8-R -t CP1251 in > out` and `cat in > out`. One run each, after one
# untimed read of the input so that all three start from the page cache. Prints the times and the
# ratios; fails unless translator 3 is at least 3 times as fast as iconv and within 3 times cat.
# With the win32 build present it also times translator 3 in the reference host under Wine against
# the native `vorn convert --crlf` (reported, not enforced).
# VORN_BENCH_DIR picks another build directory; VORN_BENCH_MIB another size.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=${VORN_BENCH_DIR:-build/bench}
mib=${VORN_BENCH_MIB:-256}
if [ ! -x "$dir/tests/bench/translate_file" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target translate_file -j4 >/dev/null
fi
work=$dir/speed
mkdir -p "$work"
in=$work/message-koi8-r-$mib.txt
if [ ! -f "$in" ]; then
  # Russian mail lines in Vorn-R with CR LF, whole lines repeated to the size.
  python3 - "$in" "$mib" <<'PY'
import sys
line = ("\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
        "\u043c\u044f\u0433\u043a\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a"
        "\u0438\u0445 \u0431\u0443\u043b\u043e\u043a, \u0434\u0430 \u0432\u044b\u043f\u0435\u0439 "
        "\u0447\u0430\u044e. 0123456789\r\n").encode("koi8-r")
block = line * (1048576 // len(line))
with open(sys.argv[1], "wb") as f:
    for _ in range(1048576 * int(sys.argv[2]) // len(block)):
        f.write(block)
PY
fi
cat "$in" >/dev/null

nanoseconds() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $((end - start))
}
t_vorn=$(nanoseconds "$dir/tests/bench/translate_file" 3 "$in" "$work/out-vorn.txt")
t_iconv=$(nanoseconds sh -c "iconv -f KOI8-R -t CP1251 '$in' > '$work/out-iconv.txt'")
t_cat=$(nanoseconds sh -c "cat '$in' > '$work/out-cat.txt'")
# The input has CR LF line ends only and no byte iconv refuses: both outputs must agree.
cmp "$work/out-vorn.txt" "$work/out-iconv.txt" || { echo "translator 3 and iconv differ" >&2; exit 1; }
rm -f "$work/out-vorn.txt" "$work/out-iconv.txt" "$work/out-cat.txt"
status=0
python3 - "$mib" "$t_vorn" "$t_iconv" "$t_cat" <<'PY' || status=$?
import sys
mib = int(sys.argv[1])
vorn, iconv, cat = (int(a) / 1e9 for a in sys.argv[2:])
print(f"{mib} MiB: translator 3 {vorn:.3f} s ({mib / vorn:.0f} MiB/s), iconv {iconv:.3f} s, cat {cat:.3f} s")
print(f"iconv / translator 3 = {iconv / vorn:.2f} (target at least 3)")
print(f"translator 3 / cat   = {vorn / cat:.2f} (target at most 3)")
sys.exit(0 if iconv / vorn >= 3 and vorn / cat <= 3 else 1)
PY

# Under Wine (when the win32 build is there): translator 3 in the reference host against the
# native `vorn convert --crlf`, which writes the same bytes. The host runs the translation once
# and five times in one process, so that Wine's start-up falls out: (five - one) / 4 per call.
win=${VORN_WIN32_DIR:-build/win32}
if [ -f "$win/emshost.exe" ] && [ -f "$win/Vorn.dll" ] && [ -x "$dir/vorn" ] && command -v wine >/dev/null; then
  out=$work/out-wine.txt
  one=(translate 3 text/plain - "$in" "$out")
  host() { tools/wine-run.sh "$win/emshost.exe" "$win/Vorn.dll" init "$@" >/dev/null 2>&1; }
  export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$PWD/$win/wineprefix}
  run_wine() {
    host "${one[@]}"
    local a b
    a=$(nanoseconds host "${one[@]}")
    b=$(nanoseconds host "${one[@]}" "${one[@]}" "${one[@]}" "${one[@]}" "${one[@]}")
    echo $(((b - a) / 4))
  }
  if [ -n "${DISPLAY:-}" ]; then t_wine=$(run_wine); else
    t_wine=$(xvfb-run -a bash -c "$(declare -f nanoseconds host run_wine); $(declare -p one win in out); run_wine")
  fi
  t_native=$(nanoseconds sh -c "'$dir/vorn' convert --to windows-1251 --from koi8-r --crlf '$in' > '$work/out-native.txt'")
  cmp "$out" "$work/out-native.txt" || { echo "translator 3 under Wine and vorn differ" >&2; exit 1; }
  rm -f "$out" "$work/out-native.txt"
  python3 - "$mib" "$t_wine" "$t_native" <<'PY'
import sys
mib = int(sys.argv[1])
wine, native = (int(a) / 1e9 for a in sys.argv[2:])
print(f"{mib} MiB: translator 3 under Wine {wine:.3f} s a call, native vorn convert --crlf {native:.3f} s")
print(f"Wine / native = {wine / native:.2f} (target at most 1.5)")
PY
fi
exit $status
