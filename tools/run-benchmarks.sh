#!/usr/bin/env bash
# Runs the native benchmarks (built by `cmake --preset bench && cmake --build --preset bench`) and
# prints the figures that matter: AnalyzeText against a plain pair-lookup loop over the same 1 MiB
# (the ratio must stay at most 2, or the script fails), and the cost per byte of SetMessageCharset
# and of CorrectHeaders at 10 KiB, 1 MiB and 32 MiB (each must stay linear: at 32 MiB at most 4
# times its cost per byte at 1 MiB, or the script fails); then `vorn convert` on 256 MiB against
# iconv (tools/bench-vorn.sh: at least 5 times as fast, under 64 MiB, or the script fails).
# VORN_BENCH_DIR picks another build directory; VORN_BENCH_REPETITIONS the repetitions (medians).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=${VORN_BENCH_DIR:-build/bench}
reps=${VORN_BENCH_REPETITIONS:-5}
bench=$dir/tests/bench
for b in analysis_bench mime_bench corrector_bench; do
  [ -x "$bench/$b" ] || { echo "missing $bench/$b: build the bench preset first" >&2; exit 1; }
done

run() {
  "$bench/$1" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$dir/$1.json" --benchmark_out_format=json
}
run analysis_bench
run mime_bench
run corrector_bench

python3 - "$dir/analysis_bench.json" "$dir/mime_bench.json" "$dir/corrector_bench.json" <<'PY'
import json, sys

def medians(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    return {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}

def ns(run):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
    return run["real_time"] * scale

analysis = medians(sys.argv[1])
analyze, loop = ns(analysis["BM_AnalyzeText"]), ns(analysis["BM_PairLookupLoop"])
ratio = analyze / loop
print()
print(f"AnalyzeText, 1 MiB:             {analyze / 1e3:10.1f} us")
print(f"pair-lookup loop, same 1 MiB:   {loop / 1e3:10.1f} us")
print(f"ratio AnalyzeText / loop:       {ratio:10.2f} (at most 2)")

# By the message size each benchmark was asked for (its argument): time per call, ns per byte.
# Linearity is judged from 1 MiB to 32 MiB: at 10 KiB the costs of every call that do not grow
# with the message (opening and creating files, the capped analyser) still weigh in.
def by_size(path):
    return {int(name.split("/")[1]): (ns(run), ns(run) / run["message_bytes"])
            for name, run in medians(path).items()}

KiB, MiB = 1024, 1024 * 1024
sizes = [(10 * KiB, "10 KiB"), (MiB, "1 MiB"), (32 * MiB, "32 MiB")]
rows = [("SetMessageCharset", by_size(sys.argv[2])), ("CorrectHeaders", by_size(sys.argv[3]))]
print()
print(f"{'':18}" + "".join(f"{label:>25}" for _, label in sizes) + f"{'per byte 32 MiB / 1 MiB':>26}")
failed = []
for name, runs in rows:
    cells = "".join(f"{runs[s][0] / 1e3:10.1f} us {runs[s][1]:6.3f} ns/B" for s, _ in sizes)
    growth = runs[32 * MiB][1] / runs[MiB][1]
    print(f"{name:18}{cells}{growth:26.2f}")
    if growth > 4:
        failed.append(name)
if ratio > 2:
    sys.exit("AnalyzeText takes more than twice the plain loop")
if failed:
    sys.exit(", ".join(failed) + ": the cost per byte grows with the message size")
PY

tools/bench-vorn.sh "$dir/vorn"
