#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run over its seed corpus.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${VORN_FUZZ_SECONDS:-10}
cmake --preset fuzz >/dev/null
# Only the fuzz targets: the rest of the tree is built and tested by the other presets.
cmake --build --preset fuzz --target vorn_fuzzers -j "$(nproc)"
shopt -s nullglob
targets=(build/fuzz/tests/fuzz/fuzz_*)
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -max_len=4096 -artifact_prefix=build/fuzz/ "$work" ${corpus:+$( [ -d "$corpus" ] && echo "$corpus")} \
    >"build/fuzz/$name.log" 2>&1 || { tail -50 "build/fuzz/$name.log"; exit 1; }
done
echo "fuzz: ${#targets[@]} targets ran clean"
