#!/usr/bin/env bash
# `vorn repair -i` over a folder of 20,000 small messages in which one in ten needs repair,
# against `vorn analyze` over the same folder, both as find(1) runs them
# (`find FOLDER -type f -exec vorn ... {} +`). Before each repair run the damaged messages are put
# back and the disk is synced, untimed; the two commands alternate. Prints the median seconds of
# each and their ratio (the goal: repair at most 4 times analyze).
# usage: bench-repair-folder.sh [VORN] [ROUNDS] (default: build/bench/vorn, 5)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vorn=${1:-build/bench/vorn}
rounds=${2:-5}
work=${VORN_BENCH_DIR:-build/bench}/repair-folder
[ -x "$vorn" ] || { echo "missing $vorn: build the bench preset first" >&2; exit 1; }
master=$work/master
folder=$work/folder
if [ ! -d "$master" ] || [ "$(find "$master" -type f | wc -l)" -ne 20000 ]; then
  tools/make-mail-folder.py "$master" 20000 10
fi
rm -rf "$folder"
cp -a "$master" "$folder"

python3 - "$vorn" "$master" "$folder" "$rounds" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time

vorn, master, folder, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
# make-mail-folder.py damages every tenth message: the numbers ending in 9.
damaged = sorted(glob.glob(os.path.join(master, "*9.M*")))

def timed(args):
    start = time.perf_counter()
    subprocess.run(["find", folder, "-type", "f", "-exec", vorn] + args + ["{}", "+"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start

def restore():
    for path in damaged:
        shutil.copy2(path, os.path.join(folder, os.path.basename(path)))
    os.sync()

repair, analyze = [], []
for _ in range(rounds):
    restore()
    repair.append(timed(["repair", "-i"]))
    os.sync()
    analyze.append(timed(["analyze"]))
check = subprocess.run(["find", folder, "-type", "f", "-exec", vorn, "analyze", "--json", "{}", "+"],
                       capture_output=True, text=True).stdout
left = check.count('"verdict":2') + check.count('"verdict":3')
r, a = statistics.median(repair), statistics.median(analyze)
print(f"{len(damaged)} of 20000 messages to repair; medians of {rounds} rounds")
print(f"{'vorn repair -i':24}{r:10.3f} s")
print(f"{'vorn analyze':24}{a:10.3f} s")
print(f"{'ratio repair / analyze':24}{r / a:10.2f} (goal: at most 4)")
print(f"messages still damaged after the last repair: {left}")
PY
