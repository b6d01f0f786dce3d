#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them, in both programs,
# for a short bounded time: the checkers on seeds from the test builders and
# the files in tests/data and examples/upload, the whole-run target on those
# graphics with a FILES.BBS, a template and a list, the configuration
# reader, the command line and the metadata strips on seeds of their own.
# Exits non-zero on any finding.
#   PIXVET_FUZZ_SECONDS   seconds per target (default 6; eighteen targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${PIXVET_FUZZ_SECONDS:-6}"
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
# Inputs that once broke a promise, each run again first.
cp fuzz/regressions/run/* "$run_seeds"/

# The configuration reader starts from the sample configuration and one
# line of every keyword the manual lists; the command line from the usual
# calls, arguments apart at zero bytes; the strips from every graphic after
# a byte of choices (fuzz/strip_fuzz.cpp).
config_seeds="$build/fuzz-config-seeds"
command_seeds="$build/fuzz-command-seeds"
strip_seeds="$build/fuzz-strip-seeds"
rm -rf "$config_seeds" "$command_seeds" "$strip_seeds"
mkdir -p "$config_seeds" "$command_seeds" "$strip_seeds"
cp examples/pixvet.cfg "$config_seeds/sample.cfg"
grep -oE '^\.BI [A-Z_]+ ' man/pixvet.1.in | sed 's/^\.BI //; s/ $/ Y/' >"$config_seeds/keywords.cfg"
printf -- '-CPIXVET.CFG\0-F@LIST.TXT\0-DUP\\FILES.BBS\0-Q' >"$command_seeds/list"
printf -- '-cpixvet.cfg\0-fup/*.*\0-R\0-I\0-Q' >"$command_seeds/spec"
printf -- '--help' >"$command_seeds/help"
printf -- '-CPIXVET.CFG\0-FUP\\PIC.GIF\0--describe\0-Q' >"$command_seeds/describe"
pick=0
for graphic in "$seeds"/*; do
  printf "\\x$(printf %02x $((pick * 37 % 256)))" | cat - "$graphic" >"$strip_seeds/${graphic##*/}"
  pick=$((pick + 1))
done

for program in pixvet2 pixvet; do
  for kind in gif jpeg bmp png webp run config command strip; do
    target="${program}_fuzz_${kind}"
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    case "$kind" in
      run) from="$run_seeds" ;;
      config) from="$config_seeds" ;;
      command) from="$command_seeds" ;;
      strip) from="$strip_seeds" ;;
      *) from="$seeds" ;;
    esac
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
