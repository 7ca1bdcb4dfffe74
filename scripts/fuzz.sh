#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build/fuzz) and runs each for a bounded time on a
# scratch copy of its seed corpus (tests/fuzz/corpus/<name>/ is only read):
#
#   scripts/fuzz.sh [seconds-per-target] [target names...]
#
# Every target by default, 3 s each. Any crash, leak, time-out, running out of memory or
# sanitizer report fails the run; the input that reproduces it is kept under
# build/fuzz/artifacts/<name>/ and its path printed (rerun it with `<executable> <input>`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:-3}
[ $# -gt 0 ] && shift
case $seconds in
  '' | *[!0-9]* | 0) echo "usage: scripts/fuzz.sh [seconds-per-target] [target names...]" >&2; exit 2 ;;
esac

scripts/install-deps.sh

build=$root/build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOVLOV_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

manifest=$build/fuzz_targets.txt
if [ $# -gt 0 ]; then
  for wanted in "$@"; do
    grep -q "^$wanted " "$manifest" || { echo "no fuzz target named $wanted" >&2; exit 2; }
  done
fi

export ASAN_OPTIONS=detect_leaks=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=0
printf '%-22s %12s %8s %6s  %s\n' target runs corpus time result
while read -r name exe corpus dict max_len timeout rss; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi

  # A scratch folder per target: its corpus copy, its own registry folder and temporary files,
  # and the log; nothing it writes lands in the sources or the user's registry.
  work=$build/run/$name
  artifacts=$build/artifacts/$name
  rm -rf "$work" "$artifacts"
  mkdir -p "$work/corpus" "$work/registry" "$work/tmp" "$artifacts"
  cp -R "$corpus/." "$work/corpus/"
  args=(-max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout"
        -rss_limit_mb="$rss" -detect_leaks=1 -print_final_stats=1
        -artifact_prefix="$artifacts/")
  [ "$dict" != - ] && args+=(-dict="$dict")

  log=$work/fuzz.log
  start=$SECONDS
  status=0
  (cd "$work" && OVLOV_REGISTRY_DIR="$work/registry" TMPDIR="$work/tmp" \
     "$exe" "${args[@]}" "$work/corpus" >"$log" 2>&1) || status=$?
  elapsed=$((SECONDS - start))

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  size=$(find "$work/corpus" -type f | wc -l)
  reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
  if [ "$status" -eq 0 ] && [ -z "$reproducer" ]; then
    result=ok
  else
    failed=1
    case $(basename "${reproducer:-none}") in
      crash-*) result=crash ;;
      leak-*) result=leak ;;
      timeout-*) result=timeout ;;
      oom-*) result=out-of-memory ;;
      slow-unit-*) result=slow ;;
      *) result="failed (status $status)" ;;
    esac
    result="$result: ${reproducer:-no input kept, see $log}"
  fi
  printf '%-22s %12s %8s %5ss  %s\n' "$name" "${runs:-?}" "$size" "$elapsed" "$result"
  if [ "$result" != ok ]; then
    tail -n 40 "$log" | sed 's/^/    /'
    echo "    log: $log"
  fi
done <"$manifest"

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults" >&2
  exit 1
fi
echo "every fuzz target ran clean"
