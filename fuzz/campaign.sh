#!/usr/bin/env bash
# A long local fuzz campaign, not run by CI: every target of both programs in
# turn (or the ones named), each for PIXVET_CAMPAIGN_MINUTES on
# PIXVET_CAMPAIGN_JOBS cores. The corpora are kept between campaigns in
# fuzz-corpora/ (ignored by git, outside every build folder), so each
# campaign goes on where the last stopped; a finding is minimised and kept
# in fuzz-corpora/findings/ with its minimised form beside it.
#   PIXVET_CAMPAIGN_MINUTES   minutes per target (default 60)
#   PIXVET_CAMPAIGN_JOBS      parallel fuzzing jobs (default: all cores)
#   bash fuzz/campaign.sh [target ...]   e.g. pixvet2_fuzz_run pixvet_fuzz_gif
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${PIXVET_CAMPAIGN_MINUTES:-60}"
jobs="${PIXVET_CAMPAIGN_JOBS:-$(nproc)}"
build=build-fuzz
store="$PWD/fuzz-corpora"
findings="$store/findings"

# The same build and seeds as the short CI run, then the campaign proper.
PIXVET_FUZZ_SECONDS=1 bash fuzz/run.sh >/dev/null ||
  echo "note: the short run stopped early; see $build/fuzz-findings and $build/fuzz-build.log"
[ -x "$build/pixvet2_fuzz_run" ] || { echo "campaign: no fuzz build"; exit 1; }
mkdir -p "$findings"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in pixvet2 pixvet; do
    for kind in gif jpeg bmp png webp run config command strip; do targets+=("${program}_fuzz_${kind}"); done
  done
fi

status=0
for target in "${targets[@]}"; do
  corpus="$store/$target"
  mkdir -p "$corpus"
  case "$target" in
    *_run) from="$build/fuzz-run-seeds" ;;
    *_config) from="$build/fuzz-config-seeds" ;;
    *_command) from="$build/fuzz-command-seeds" ;;
    *_strip) from="$build/fuzz-strip-seeds" ;;
    *) from="$build/fuzz-seeds" ;;
  esac
  log="$store/$target.log"
  echo "== $target: ${minutes} min on $jobs jobs, corpus $corpus"
  # -jobs/-workers: that many fuzzing processes sharing the corpus; each
  # ends at the time limit, or at its first finding.
  (cd "$store" && "$PWD/../$build/$target" -max_total_time=$((minutes * 60)) -max_len=65536 \
     -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -jobs="$jobs" -workers="$jobs" \
     -artifact_prefix="$findings/$target-" "$corpus" "$PWD/../$from" >"$log" 2>&1) || true
  executed=$(cat "$store"/fuzz-*.log 2>/dev/null | grep -a 'stat::number_of_executed_units' |
             awk '{sum += $2} END {print sum + 0}')
  cat "$store"/fuzz-*.log >>"$log" 2>/dev/null || true
  rm -f "$store"/fuzz-*.log
  echo "   $executed executions, corpus of $(ls "$corpus" | wc -l) inputs"
  for finding in "$findings/$target-"*; do
    [ -e "$finding" ] || continue
    case "$finding" in *.min) continue ;; esac
    [ -e "$finding.min" ] && continue
    echo "   finding: $finding"
    status=1
    "$build/$target" -minimize_crash=1 -max_total_time=120 -runs=100000 \
      -exact_artifact_path="$finding.min" "$finding" >>"$log" 2>&1 || true
    [ -e "$finding.min" ] && echo "   minimised: $finding.min"
  done
done
exit $status
