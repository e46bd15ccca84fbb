#!/usr/bin/env bash
# Runs the native benchmarks (built by `cmake --preset bench && cmake --build --preset bench`) and
# prints the figures that matter: AnalyzeText against a plain pair-lookup loop over the same 1 MiB
# (the ratio must stay at most 2, or the script fails) and SetMessageCharset's cost per byte.
# VORN_BENCH_DIR picks another build directory; VORN_BENCH_REPETITIONS the repetitions (medians).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=${VORN_BENCH_DIR:-build/bench}
reps=${VORN_BENCH_REPETITIONS:-5}
bench=$dir/tests/bench
for b in analysis_bench mime_bench; do
  [ -x "$bench/$b" ] || { echo "missing $bench/$b: build the bench preset first" >&2; exit 1; }
done

run() {
  "$bench/$1" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$dir/$1.json" --benchmark_out_format=json
}
run analysis_bench
run mime_bench

python3 - "$dir/analysis_bench.json" "$dir/mime_bench.json" <<'PY'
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
for name, run in sorted(medians(sys.argv[2]).items(), key=lambda kv: kv[1]["message_bytes"]):
    size = run["message_bytes"]
    print(f"SetMessageCharset, {size / 1024:9.0f} KiB: {ns(run) / 1e3:10.1f} us, "
          f"{ns(run) / size:.3f} ns per byte")
if ratio > 2:
    sys.exit("AnalyzeText takes more than twice the plain loop")
PY
