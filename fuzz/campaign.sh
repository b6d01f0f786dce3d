#!/usr/bin/env bash
# A long local fuzz campaign, not run by CI: every target of both programs in
# turn (or the ones named), each for PIXVET_CAMPAIGN_MINUTES on
# PIXVET_CAMPAIGN_JOBS cores; with PIXVET_CAMPAIGN_TOGETHER=1 the named
# targets run at the same time instead, each on that many cores. The corpora
# are kept between campaigns in fuzz-corpora/ (ignored by git, outside every
# build folder), so each campaign goes on where the last stopped; a finding
# is minimised and kept in fuzz-corpora/findings/ with its minimised form
# beside it. Each target's fuzzing processes write their logs (fuzz-N.log)
# in a working folder of its own, fuzz-corpora/work/<target>/, so that
# targets run at once never mix or lose them.
#   PIXVET_CAMPAIGN_MINUTES   minutes per target (default 60)
#   PIXVET_CAMPAIGN_JOBS      parallel fuzzing jobs per target (default: all cores)
#   PIXVET_CAMPAIGN_TOGETHER  1: the targets at once rather than in turn
#   PIXVET_CAMPAIGN_PREPARED  1: the fuzz build and seeds are there already
#                             (another campaign made them); no short run first
#   bash fuzz/campaign.sh [target ...]   e.g. pixvet2_fuzz_run pixvet_fuzz_gif
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${PIXVET_CAMPAIGN_MINUTES:-60}"
jobs="${PIXVET_CAMPAIGN_JOBS:-$(nproc)}"
together="${PIXVET_CAMPAIGN_TOGETHER:-0}"
root="$PWD"
build=build-fuzz
store="$root/fuzz-corpora"
findings="$store/findings"

# The same build and seeds as the short CI run, then the campaign proper.
if [ "${PIXVET_CAMPAIGN_PREPARED:-0}" != 1 ]; then
  PIXVET_FUZZ_SECONDS=1 bash fuzz/run.sh >/dev/null ||
    echo "note: the short run stopped early; see $build/fuzz-findings and $build/fuzz-build.log"
fi
[ -x "$build/pixvet2_fuzz_run" ] || { echo "campaign: no fuzz build"; exit 1; }
mkdir -p "$findings" "$store/work"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in pixvet2 pixvet; do
    for kind in gif jpeg bmp png webp run config command strip; do targets+=("${program}_fuzz_${kind}"); done
  done
fi

# One target for the campaign's minutes; its summary on standard output,
# non-zero when it found something.
campaign_of() {  # target
  local target=$1 corpus="$store/$1" work="$store/work/$1" log="$store/$1.log" from executed
  local found=0 finding
  mkdir -p "$corpus" "$work"
  rm -f "$work"/fuzz-*.log
  case "$target" in
    *_run) from="$build/fuzz-run-seeds" ;;
    *_config) from="$build/fuzz-config-seeds" ;;
    *_command) from="$build/fuzz-command-seeds" ;;
    *_strip) from="$build/fuzz-strip-seeds" ;;
    *) from="$build/fuzz-seeds" ;;
  esac
  # -jobs/-workers: that many fuzzing processes sharing the corpus; each
  # ends at the time limit, or at its first finding.
  (cd "$work" && "$root/$build/$target" -max_total_time=$((minutes * 60)) -max_len=65536 \
     -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -jobs="$jobs" -workers="$jobs" \
     -artifact_prefix="$findings/$target-" "$corpus" "$root/$from" >"$log" 2>&1) || true
  executed=$(cat "$work"/fuzz-*.log 2>/dev/null | grep -a 'stat::number_of_executed_units' |
             awk '{sum += $2} END {print sum + 0}')
  cat "$work"/fuzz-*.log >>"$log" 2>/dev/null || true
  rm -f "$work"/fuzz-*.log
  echo "   $target: $executed executions, corpus of $(ls "$corpus" | wc -l) inputs"
  for finding in "$findings/$target-"*; do
    [ -e "$finding" ] || continue
    case "$finding" in *.min) continue ;; esac
    [ -e "$finding.min" ] && continue
    echo "   finding: $finding"
    found=1
    "$build/$target" -minimize_crash=1 -max_total_time=120 -runs=100000 \
      -exact_artifact_path="$finding.min" "$finding" >>"$log" 2>&1 || true
    [ -e "$finding.min" ] && echo "   minimised: $finding.min"
  done
  return $found
}

status=0
if [ "$together" = 1 ]; then
  echo "== ${targets[*]}: ${minutes} min at once, $jobs jobs each, corpora in $store"
  pids=()
  for target in "${targets[@]}"; do
    campaign_of "$target" >"$store/work/$target.summary" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$store/work/${targets[$i]}.summary"
  done
else
  for target in "${targets[@]}"; do
    echo "== $target: ${minutes} min on $jobs jobs, corpus $store/$target"
    campaign_of "$target" || status=1
  done
fi
exit $status
