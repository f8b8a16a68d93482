#!/usr/bin/env bash
# Pipeline throughput of chromakitconvert against `videoconvert ! videoscale`, both with
# the same number of threads: frames from videotestsrc into fakesink. The conversion's cost per frame is
# the pipeline's time less the time of the same pipeline without a converter.
# Usage: gst/bench.sh [BUILD_DIR]   (default build; needs the plugin built there)
# RUNS (default 5) runs per pipeline, the median is reported; THREADS (default 1) is
# every converter's n-threads. Sources are BT.601 (the matrix does not change either
# converter's speed).
set -euo pipefail
build=${1:-build}
plugin_dir=$(cd "$build/gst" && pwd)
runs=${RUNS:-5}
threads=${THREADS:-1}
[[ $threads =~ ^[0-9]+$ ]] || { echo "THREADS must be a number" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$work/registry.bin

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
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

printf '%-34s %6s %10s %10s %10s %7s\n' case frames "base ms" "ck ms" "vc+vs ms" ratio
# name, frames, source caps, output caps
while read -r name frames in_caps out_caps; do
  src="videotestsrc num-buffers=$frames pattern=smpte ! $in_caps"
  base=$(seconds "$src ! fakesink")
  ck=$(seconds "$src ! chromakitconvert n-threads=$threads ! $out_caps ! fakesink")
  vc=$(seconds "$src ! videoconvert n-threads=$threads ! videoscale n-threads=$threads ! $out_caps ! fakesink")
  awk -v n="$name" -v f="$frames" -v b="$base" -v c="$ck" -v v="$vc" 'BEGIN {
    cm = (c - b) * 1000 / f; vm = (v - b) * 1000 / f
    printf "%-34s %6d %10.2f %10.2f %10.2f %7.2f\n", n, f, b * 1000 / f, cm, vm, cm / vm }'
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
echo "n-threads=$threads on every converter; ms are per frame; base is the pipeline without a converter; ck and vc+vs are the"
echo "conversion's cost (pipeline less base); ratio = ck / (videoconvert ! videoscale)."
