#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run over its seed corpus, within
# one fixed total budget so that the test command stays quick however many targets there are.
# VORN_FUZZ_BUDGET: seconds for all targets together (default 45); VORN_FUZZ_SECONDS overrides
# the share of each. Longer runs: tools/fuzz-long.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset fuzz >/dev/null
# Only the fuzz targets: the rest of the tree is built and tested by the other presets.
cmake --build --preset fuzz --target vorn_fuzzers -j "$(nproc)"
shopt -s nullglob
targets=()
for t in build/fuzz/tests/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("$t"); done
budget=${VORN_FUZZ_BUDGET:-45}
seconds=${VORN_FUZZ_SECONDS:-$(( budget / ${#targets[@]} > 0 ? budget / ${#targets[@]} : 1 ))}
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -max_len=4096 -artifact_prefix=build/fuzz/ "$work" ${corpus:+$( [ -d "$corpus" ] && echo "$corpus")} \
    >"build/fuzz/$name.log" 2>&1 || { tail -50 "build/fuzz/$name.log"; exit 1; }
done
echo "fuzz: ${#targets[@]} targets ran clean"
