#!/usr/bin/env bash
# `vorn convert` on a 1 KiB message as a whole process (what a delivery filter pays per message)
# against `iconv -f KOI8-R -t CP1251` on it: the two started in turn, RUNS times each (default
# 300), and the median of each and of the pairs' ratios printed. Reported, not enforced: a
# process's start-up time depends on the machine's load more than anything else measured here.
# usage: bench-startup.sh [VORN] [RUNS]   (default: the bench preset's build/bench/vorn)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vorn=${1:-build/bench/vorn}
runs=${2:-300}
[ -x "$vorn" ] || { echo "missing $vorn: build the bench preset first" >&2; exit 1; }
work=${VORN_BENCH_DIR:-build/bench}/startup-bench
mkdir -p "$work"

python3 - "$vorn" "$work" "$runs" samples/message-koi8-r.txt <<'PY'
import os, statistics, subprocess, sys, time

vorn, work, runs, sample = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
message = os.path.join(work, "message-1KiB.txt")
with open(sample, "rb") as f:
    text = f.read()
with open(message, "wb") as f:
    f.write((text * (1024 // len(text) + 1))[:1024])
commands = {
    "vorn": [vorn, "convert", "--to", "windows-1251", "--from", "koi8-r", message],
    "iconv": ["iconv", "-f", "KOI8-R", "-t", "CP1251", message],
}
outputs = {name: subprocess.run(cmd, check=True, capture_output=True).stdout
           for name, cmd in commands.items()}
if outputs["vorn"] != outputs["iconv"]:
    sys.exit("vorn and iconv differ on the message")

def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start

times = {name: [] for name in commands}
ratios = []
for _ in range(runs):
    pair = {name: timed(cmd) for name, cmd in commands.items()}
    for name, t in pair.items():
        times[name].append(t)
    ratios.append(pair["vorn"] / pair["iconv"])
median = {name: statistics.median(ts) * 1e3 for name, ts in times.items()}
print(f"1 KiB message, {runs} runs each in turn: vorn convert {median['vorn']:.2f} ms, "
      f"iconv {median['iconv']:.2f} ms (medians)")
print(f"vorn / iconv = {statistics.median(ratios):.2f} (median of the pairs; target at most 1.2)")
PY
