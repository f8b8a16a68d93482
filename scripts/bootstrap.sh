#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those that are missing.
# Usage: scripts/bootstrap.sh test|demo|bench|fuzz   (idempotent; needs root or sudo)
set -euo pipefail

common=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev
  libjpeg62-turbo-dev libavformat-dev libavcodec-dev libavutil-dev)
# The GStreamer plugin and its headless pipeline tests (appsrc/appsink, videotestsrc,
# videoconvert for the byte-order check, gst-inspect-1.0).
gst=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-tools)
case "${1:-test}" in
  test) wanted=("${common[@]}" "${gst[@]}" clang) ;;
  demo) wanted=("${common[@]}") ;;
  bench) wanted=("${common[@]}" libyuv-dev libswscale-dev) ;;
  fuzz) wanted=("${common[@]}" clang libclang-rt-14-dev) ;;
  *) echo "bootstrap: unknown target '$1'" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
