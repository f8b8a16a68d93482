#!/usr/bin/env bash
# Per-frame conversion time of chromakitconvert against `videoconvert ! videoscale`, both
# with the same number of threads, on frames from videotestsrc into fakesink.
# Usage: gst/bench.sh [BUILD_DIR]   (default build; needs the plugin and
# ck_gst_frame_time built there)
#
# By default ck_gst_frame_time times each frame from its arrival at the converter's sink
# pad to its push from the converter's src pad (videoconvert's sink pad to videoscale's
# src pad for the pair): by the streaming thread's CPU time and by the clock, medians over
# the frames, then the median of RUNS runs. With n-threads=1 the streaming thread does
# all of the conversion, and its CPU time is not inflated by waiting for a busy machine's
# cores, so "cpu" is the figure to compare there; with several threads the other threads'
# work is not in it, and "wall" (which waiting does inflate) is the measure.
# METHOD=pipeline instead times whole gst-launch-1.0 runs and subtracts the time of the
# same pipeline without a converter (one column per side, by the clock).
# RUNS (default 5) runs per pipeline; THREADS (default 1) is every converter's n-threads.
# Sources are BT.601 (the matrix does not change either converter's speed).
set -euo pipefail
build=${1:-build}
plugin_dir=$(cd "$build/gst" && pwd)
timer=$plugin_dir/ck_gst_frame_time
runs=${RUNS:-5}
threads=${THREADS:-1}
method=${METHOD:-probe}
[[ $threads =~ ^[0-9]+$ ]] || { echo "THREADS must be a number" >&2; exit 2; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a positive number" >&2; exit 2; }
[[ $method == probe || $method == pipeline ]] || { echo "METHOD must be probe or pipeline" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$work/registry.bin

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Seconds gst-launch-1.0 reports for the pipeline, median of $runs runs.
seconds() {
  local times=()
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    out=$(gst-launch-1.0 $1 2>&1) || { echo "$out" >&2; exit 1; }
    t=$(sed -n 's/^Execution ended after \([0-9]*\):\([0-9]*\):\([0-9.]*\)$/\1 \2 \3/p' <<<"$out" |
      awk '{ printf "%.6f", $1 * 3600 + $2 * 60 + $3 }')
    [ -n "$t" ] || { echo "$out" >&2; exit 1; }
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | median
}

# "CPU_MS WALL_MS" per frame of the stretch named first..last, medians of $runs runs.
frame_ms() {
  local cpu=() wall=()
  for _ in $(seq "$runs"); do
    out=$("$timer" "$1" 2>&1) || { echo "$out" >&2; exit 1; }
    read -r _ _ _ c _ w <<<"$out"
    cpu+=("$c")
    wall+=("$w")
  done
  echo "$(printf '%s\n' "${cpu[@]}" | median) $(printf '%s\n' "${wall[@]}" | median)"
}

if [ "$method" = probe ]; then
  [ -x "$timer" ] || { echo "no $timer: build the target ck_gst_frame_time" >&2; exit 2; }
  printf '%-34s %6s %9s %9s %7s %9s %9s %7s\n' case frames "ck cpu" "vc cpu" ratio "ck wall" "vc wall" ratio
else
  printf '%-34s %6s %10s %10s %10s %7s\n' case frames "base ms" "ck ms" "vc+vs ms" ratio
fi
# name, frames, source caps, output caps
while read -r name frames in_caps out_caps; do
  src="videotestsrc num-buffers=$frames pattern=smpte ! $in_caps"
  ck="chromakitconvert n-threads=$threads"
  vc="videoconvert n-threads=$threads ! videoscale n-threads=$threads"
  if [ "$method" = probe ]; then
    read -r ck_cpu ck_wall <<<"$(frame_ms "$src ! chromakitconvert name=first n-threads=$threads ! $out_caps ! fakesink")"
    read -r vc_cpu vc_wall <<<"$(frame_ms "$src ! videoconvert name=first n-threads=$threads ! videoscale name=last n-threads=$threads ! $out_caps ! fakesink")"
    awk -v n="$name" -v f="$frames" -v cc="$ck_cpu" -v vcc="$vc_cpu" -v cw="$ck_wall" -v vw="$vc_wall" 'BEGIN {
      printf "%-34s %6d %9.2f %9.2f %7.2f %9.2f %9.2f %7.2f\n", n, f, cc, vcc, cc / vcc, cw, vw, cw / vw }'
  else
    base=$(seconds "$src ! fakesink")
    c=$(seconds "$src ! $ck ! $out_caps ! fakesink")
    v=$(seconds "$src ! $vc ! $out_caps ! fakesink")
    awk -v n="$name" -v f="$frames" -v b="$base" -v c="$c" -v v="$v" 'BEGIN {
      cm = (c - b) * 1000 / f; vm = (v - b) * 1000 / f
      printf "%-34s %6d %10.2f %10.2f %10.2f %7.2f\n", n, f, b * 1000 / f, cm, vm, cm / vm }'
  fi
done <<'CASES'
I420-1080p->BGRx-1080p 150 video/x-raw,format=I420,width=1920,height=1080,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=1920,height=1080
I420-720p->BGRx-1080p 150 video/x-raw,format=I420,width=1280,height=720,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=1920,height=1080
I420-1080p->BGRx-1280x720 150 video/x-raw,format=I420,width=1920,height=1080,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=1280,height=720
I420-4K->BGRx-4K 40 video/x-raw,format=I420,width=3840,height=2160,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=3840,height=2160
I420-1080p->BGRx-4K 40 video/x-raw,format=I420,width=1920,height=1080,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=3840,height=2160
I420-4K->BGRx-1080p 40 video/x-raw,format=I420,width=3840,height=2160,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=1920,height=1080
P010-1080p->BGRx-1080p 150 video/x-raw,format=P010_10LE,width=1920,height=1080,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=1920,height=1080
P010-4K->BGRx-1080p 40 video/x-raw,format=P010_10LE,width=3840,height=2160,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGRx,width=1920,height=1080
I420_10LE-1080p->BGR10A2_LE-1080p 150 video/x-raw,format=I420_10LE,width=1920,height=1080,framerate=30/1,colorimetry=bt601 video/x-raw,format=BGR10A2_LE,width=1920,height=1080
CASES
if [ "$method" = probe ]; then
  echo "n-threads=$threads on every converter; ms per frame spent in the converter (median over frames, median of $runs runs);"
  echo "cpu: the streaming thread's CPU time (all of the work with n-threads=1); wall: the clock's; ratio = ck / (videoconvert ! videoscale)."
else
  echo "n-threads=$threads on every converter; ms are per frame; base is the pipeline without a converter; ck and vc+vs are the"
  echo "conversion's cost (pipeline less base); ratio = ck / (videoconvert ! videoscale)."
fi
