#!/usr/bin/env bash
# Runs the libFuzzer harnesses built in BUILD_DIR (build-fuzz by default).
#   fuzz/run.sh BUILD_DIR ci        replay the checked-in corpus, then fuzz each harness
#                                   for CI_SECONDS (10) seconds; the corpus is not changed
#   fuzz/run.sh BUILD_DIR fuzz      fuzz each harness for FUZZ_SECONDS (300) seconds,
#                                   keeping new inputs in BUILD_DIR/corpus/<harness>
#   fuzz/run.sh BUILD_DIR merge     fold BUILD_DIR/corpus/<harness> into the smallest set
#                                   that keeps its coverage, in fuzz/corpus/<harness>
# At most JOBS (2) harnesses run at a time. Crash inputs go to BUILD_DIR/artifacts/;
# any finding fails the run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build-fuzz}" && pwd)"
mode="${2:-ci}"
jobs="${JOBS:-2}"
seeds="$root/fuzz/corpus"
common=(-max_len=128 -rss_limit_mb=2048 -timeout=30 -print_final_stats=1)

mkdir -p "$build/artifacts"
harnesses=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] && harnesses+=("$(basename "$bin" | sed 's/^fuzz_//')")
done
[ ${#harnesses[@]} -gt 0 ] || { echo "run.sh: no harnesses in $build/fuzz" >&2; exit 1; }

# One harness in one mode; its output goes to BUILD_DIR/<harness>.<mode>.log.
one() {
  set +e
  local name="$1" bin="$build/fuzz/fuzz_$1" log="$build/$1.$mode.log"
  local art=(-artifact_prefix="$build/artifacts/$name-")
  mkdir -p "$seeds/$name"
  case "$mode" in
    ci)
      local scratch
      scratch="$(mktemp -d)"
      "$bin" "${common[@]}" "${art[@]}" -runs=0 "$seeds/$name" > "$log" 2>&1 &&
        "$bin" "${common[@]}" "${art[@]}" -max_total_time="${CI_SECONDS:-10}" "$scratch" "$seeds/$name" \
          >> "$log" 2>&1
      local rc=$?
      rm -rf "$scratch"
      return $rc
      ;;
    fuzz)
      mkdir -p "$build/corpus/$name"
      "$bin" "${common[@]}" "${art[@]}" -max_total_time="${FUZZ_SECONDS:-300}" \
        "$build/corpus/$name" "$seeds/$name" > "$log" 2>&1
      ;;
    merge)
      local merged
      merged="$(mktemp -d)"
      "$bin" "${common[@]}" -merge=1 "$merged" "$seeds/$name" "$build/corpus/$name" > "$log" 2>&1 &&
        rm -f "$seeds/$name"/* && cp "$merged"/* "$seeds/$name"/
      local rc=$?
      rm -rf "$merged"
      return $rc
      ;;
    *) echo "run.sh: unknown mode '$mode'" >&2; return 2 ;;
  esac
}

# Runs the harnesses, `jobs` at a time, and reports each one's outcome.
failed=0
pids=()
names=()
wait_one() {
  local pid="${pids[0]}" name="${names[0]}"
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  if wait "$pid"; then
    echo "fuzz $mode: $name ok ($(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/$name.$mode.log" | paste -sd ';' - || true))"
  else
    echo "fuzz $mode: $name FAILED; log $build/$name.$mode.log:" >&2
    grep -E -A12 'ERROR|runtime error|chromakit fuzz|deadly signal' "$build/$name.$mode.log" | head -40 >&2 || true
    failed=1
  fi
}
for name in "${harnesses[@]}"; do
  one "$name" &
  pids+=($!)
  names+=("$name")
  [ ${#pids[@]} -lt "$jobs" ] || wait_one
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done
exit $failed
