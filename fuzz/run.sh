#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them, in both programs,
# for a short bounded time: the checkers on seeds from the test builders and
# the files in tests/data and examples/upload, the whole-run target on those
# graphics with a FILES.BBS, a template and a list. Exits non-zero on any
# finding.
#   PIXVET_FUZZ_SECONDS   seconds per target (default 10; twelve targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${PIXVET_FUZZ_SECONDS:-10}"
build=build-fuzz

# Warnings are the gcc build's business; this build only has to run.
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DPIXVET_FUZZ=ON -DPIXVET_WERROR=OFF -DPIXVET_TESTS=ON &&
       cmake --build "$build" -j"$(nproc)" --target fuzz_targets pixvet2_formats_tests \
         pixvet2_robust_tests; } >"$build/fuzz-build.log" 2>&1; then
  tail -50 "$build/fuzz-build.log"
  echo "fuzz: the build failed (whole log in $build/fuzz-build.log)"
  exit 1
fi

# The whole-run target changes directory while it runs: findings go to an
# absolute path.
findings="$PWD/$build/fuzz-findings"
seeds="$build/fuzz-seeds"
run_seeds="$build/fuzz-run-seeds"
rm -rf "$seeds" "$run_seeds" "$findings"
mkdir -p "$seeds" "$run_seeds" "$findings"
PIXVET_SAMPLES_OUT="$seeds" "$build/pixvet2_formats_tests" --gtest_also_run_disabled_tests \
  --gtest_filter=Samples.DISABLED_WriteFuzzSeeds >/dev/null
cp tests/data/*.gif tests/data/*.jpg tests/data/*.bmp tests/data/*.png tests/data/*.webp \
  examples/upload/* "$seeds"/
PIXVET_SAMPLES_OUT="$run_seeds" PIXVET_SEED_GRAPHICS="$seeds" "$build/pixvet2_robust_tests" \
  --gtest_also_run_disabled_tests --gtest_filter=RunSeeds.DISABLED_WriteFuzzSeeds >/dev/null

for program in pixvet2 pixvet; do
  for kind in gif jpeg bmp png webp run; do
    target="${program}_fuzz_${kind}"
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    if [ "$kind" = run ]; then from="$run_seeds"; else from="$seeds"; fi
    echo "== $target: ${seconds}s"
    # 64 KiB inputs reach past the 32 KiB stream buffer, so refills are crossed.
    "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "$corpus" "$from" 2>&1 |
      grep -aE '^(==|INFO: seed corpus|#[0-9]+[[:space:]]*DONE|stat::number_of_executed_units|SUMMARY|ERROR|broken promise)' || true
    if [ -n "$(ls -A "$findings")" ]; then
      echo "fuzz finding in $target:" "$findings"/*
      exit 1
    fi
  done
done
echo "fuzz: every target ran ${seconds}s without a finding"
