#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each checker, in both programs,
# for a short bounded time on seeds from the test builders and the files in
# tests/data and examples/upload. Exits non-zero on any finding.
#   PIXVET_FUZZ_SECONDS   seconds per target (default 10; six targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${PIXVET_FUZZ_SECONDS:-10}"
build=build-fuzz

# Warnings are the gcc build's business; this build only has to run.
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DPIXVET_FUZZ=ON -DPIXVET_WERROR=OFF -DPIXVET_TESTS=ON &&
       cmake --build "$build" -j"$(nproc)" --target fuzz_targets pixvet2_formats_tests; } \
       >"$build/fuzz-build.log" 2>&1; then
  tail -50 "$build/fuzz-build.log"
  echo "fuzz: the build failed (whole log in $build/fuzz-build.log)"
  exit 1
fi

seeds="$build/fuzz-seeds"
rm -rf "$seeds" "$build/fuzz-findings"
mkdir -p "$seeds" "$build/fuzz-findings"
PIXVET_SAMPLES_OUT="$seeds" "$build/pixvet2_formats_tests" --gtest_also_run_disabled_tests \
  --gtest_filter=Samples.DISABLED_WriteFuzzSeeds >/dev/null
cp tests/data/*.gif tests/data/*.jpg tests/data/*.bmp examples/upload/* "$seeds"/

for program in pixvet2 pixvet; do
  for checker in gif jpeg bmp; do
    target="${program}_fuzz_${checker}"
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s"
    "$build/$target" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-findings/$target-" "$corpus" "$seeds" 2>&1 |
      grep -E '^(==|INFO: seed corpus|#[0-9]+ *DONE|stat::number_of_executed_units|SUMMARY|ERROR|broken promise)' || true
    if [ -n "$(ls -A "$build/fuzz-findings")" ]; then
      echo "fuzz finding in $target:" "$build"/fuzz-findings/*
      exit 1
    fi
  done
done
echo "fuzz: every target ran ${seconds}s without a finding"
