#!/usr/bin/env bash
# Long fuzz runs: every target (or those named) for SECONDS each, JOBS at a time, each with its
# own growing corpus in build/fuzz/long/<target>/ seeded from tests/fuzz/corpus/. Prints one line
# per target (seconds run, executions, coverage, crash file if any) and keeps the logs there.
# usage: tools/fuzz-long.sh [SECONDS [JOBS [TARGET...]]]   (default 600 s, 3 at a time, all)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-600}
jobs=${2:-3}
shift 2 2>/dev/null || shift $#
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --target vorn_fuzzers -j4 >/dev/null || exit 1
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for t in build/fuzz/tests/fuzz/fuzz_*; do [ -x "$t" ] && names+=("$(basename "$t")"); done
fi
out=build/fuzz/long
mkdir -p "$out"
run_one() {
  local name=$1 start end status
  mkdir -p "$out/$name"
  start=$(date +%s)
  build/fuzz/tests/fuzz/"$name" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$out/$name" "tests/fuzz/corpus/${name#fuzz_}" >"$out/$name.log" 2>&1
  status=$?
  end=$(date +%s)
  local execs cov crash
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$out/$name.log" | tail -1)
  crash=$(ls "$out/$name"-crash-* "$out/$name"-leak-* "$out/$name"-timeout-* "$out/$name"-oom-* 2>/dev/null | head -1)
  echo "$name: $((end - start)) s, ${execs:-?} runs, ${cov:-cov: ?}, exit $status${crash:+, found $crash}"
}
export -f run_one
export seconds out
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' | tee "$out/summary.txt"
! grep -q 'found ' "$out/summary.txt"
