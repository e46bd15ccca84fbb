#!/usr/bin/env bash
# `vorn analyze --json` over a folder of 3,000 messages of 0.3 to 5 KiB (one in ten damaged),
# against `enca -L ru -m`, the detector a user would pick instead, over the same files: both one
# process per batch through xargs, runs interleaved, the disk cache warm. Prints the median
# seconds of each and their ratio (the goal: vorn at most as slow as enca).
# usage: bench-analyze-folder.sh [VORN] [ROUNDS] (default: build/bench/vorn, 11)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vorn=${1:-build/bench/vorn}
rounds=${2:-11}
folder=${VORN_BENCH_DIR:-build/bench}/analyze-folder
[ -x "$vorn" ] || { echo "missing $vorn: build the bench preset first" >&2; exit 1; }
command -v enca >/dev/null || { echo "missing enca: tools/install-deps.sh installs it" >&2; exit 1; }
if [ ! -d "$folder" ] || [ "$(find "$folder" -type f | wc -l)" -ne 3000 ]; then
  # Bodies of 0.3 to 5 KiB less the header block of about 180 bytes.
  tools/make-mail-folder.py "$folder" 3000 10 130-4940
fi

python3 - "$vorn" "$folder" "$rounds" <<'PY'
import statistics, subprocess, sys, time

vorn, folder, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
files = subprocess.run(["find", folder, "-type", "f", "-print0"], capture_output=True,
                       check=True).stdout

def timed(command):
    start = time.perf_counter()
    subprocess.run(["xargs", "-0"] + command, input=files, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start

commands = {"vorn analyze --json": [vorn, "analyze", "--json"], "enca -L ru -m": ["enca", "-L", "ru", "-m"]}
times = {name: [] for name in commands}
timed(commands["vorn analyze --json"])  # the cache warm for both
for _ in range(rounds):
    for name, command in commands.items():
        times[name].append(timed(command))
medians = {name: statistics.median(t) for name, t in times.items()}
sizes = [len(open(f, "rb").read()) for f in files.decode().split("\0") if f]
print(f"{len(sizes)} messages of {min(sizes)} to {max(sizes)} bytes; medians of {rounds} interleaved rounds")
for name, m in medians.items():
    print(f"{name:24}{m:10.3f} s")
v, e = medians["vorn analyze --json"], medians["enca -L ru -m"]
print(f"{'ratio vorn / enca':24}{v / e:10.2f} (goal: at most 1)")
PY
