#!/usr/bin/env bash
# `vorn convert` as a whole process against what a user would run instead, `iconv -f KOI8-R -t
# CP1251`, on one 256 MiB Vorn-R file, one run each: wall-clock time and peak memory (GNU time),
# their ratios, and the outputs compared byte for byte. Fails unless vorn is at least 5 times as
# fast as iconv and stays under 64 MiB.
# usage: bench-vorn.sh [VORN] (default: the bench preset's build/bench/vorn)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vorn=${1:-build/bench/vorn}
work=${VORN_BENCH_DIR:-build/bench}/vorn-bench
[ -x "$vorn" ] || { echo "missing $vorn: build the bench preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time missing: run tools/install-deps.sh" >&2; exit 1; }
mkdir -p "$work"

python3 - "$vorn" "$work" <<'PY'
import os, subprocess, sys, time

vorn, work = sys.argv[1], sys.argv[2]
size = 256 << 20
source = os.path.join(work, "koi8-r-256MiB.txt")
if not os.path.exists(source) or os.path.getsize(source) != size:
    # Russian prose in Vorn-R (the letters, ё and Ё, punctuation, LF line ends): bytes on which
    # both tools must agree.
    words = [bytes(range(0xC0, 0xE0)), bytes(range(0xE0, 0x100)), b"\xa3\xb3",
             b"\xd3\xd4\xcf\xcc", b"\xf0\xd2\xc9\xd7\xc5\xd4,", b"-", b"2026."]
    line = b" ".join(words * 3) + b"\n"
    block = line * (65536 // len(line) + 1)
    with open(source, "wb") as f:
        written = 0
        while written < size:
            piece = block[: size - written]
            f.write(piece)
            written += len(piece)

def run(name, command):
    out = os.path.join(work, name + ".out")
    stats = os.path.join(work, name + ".time")
    with open(source, "rb") as stdin, open(out, "wb") as stdout:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", stats] + command,
                       stdin=stdin, stdout=stdout, check=True)
        seconds = time.perf_counter() - start
    with open(stats) as f:
        user, system, peak_kib = f.read().split()[-3:]
    return out, seconds, float(user) + float(system), int(peak_kib)

vorn_out, vorn_s, vorn_cpu, vorn_kib = run("vorn", [vorn, "convert", "--to", "windows-1251"])
iconv_out, iconv_s, iconv_cpu, iconv_kib = run("iconv", ["iconv", "-f", "KOI8-R", "-t", "CP1251"])
same = subprocess.run(["cmp", "-s", vorn_out, iconv_out]).returncode == 0
os.remove(vorn_out)
os.remove(iconv_out)

mib = size / (1 << 20)
print()
print("256 MiB Vorn-R to Windows-1251, one run each, stdin to a file")
print(f"{'':28}{'seconds':>10}{'MiB/s':>10}{'CPU s':>10}{'peak MiB':>10}")
print(f"{'vorn convert':28}{vorn_s:10.3f}{mib / vorn_s:10.0f}{vorn_cpu:10.2f}{vorn_kib / 1024:10.1f}")
print(f"{'iconv -f KOI8-R -t CP1251':28}{iconv_s:10.3f}{mib / iconv_s:10.0f}{iconv_cpu:10.2f}"
      f"{iconv_kib / 1024:10.1f}")
print(f"speed ratio iconv / vorn:   {iconv_s / vorn_s:10.2f} (wall clock; at least 5)")
# On a shared machine the processor time (user + system, 10 ms steps) says how much of a slow
# run was waiting for a processor.
if vorn_cpu > 0:
    print(f"CPU time ratio iconv / vorn:{iconv_cpu / vorn_cpu:10.2f}")
print(f"peak memory vorn / iconv:   {vorn_kib / iconv_kib:10.3f}")
print(f"outputs identical:          {'yes' if same else 'NO'}")
failed = []
if not same:
    failed.append("vorn and iconv disagree")
if iconv_s / vorn_s < 5:
    failed.append("vorn convert is less than 5 times as fast as iconv")
if vorn_kib >= 64 * 1024:
    failed.append("vorn convert took 64 MiB or more")
if failed:
    sys.exit("; ".join(failed))
PY
