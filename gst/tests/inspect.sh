#!/usr/bin/env bash
# gst-inspect-1.0 finds chromakitconvert through GST_PLUGIN_PATH, first in the build
# tree, then in a prefix that `cmake --install` filled.
# Usage: inspect.sh BUILD_DIR PLUGIN_BUILD_DIR
set -euo pipefail
build=$1
plugin_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inspect() {
  GST_REGISTRY="$work/registry-$2.bin" GST_PLUGIN_PATH="$1" gst-inspect-1.0 chromakitconvert >"$work/out" 2>&1 || {
    cat "$work/out"
    echo "inspect.sh: gst-inspect-1.0 did not find chromakitconvert in $1" >&2
    exit 1
  }
  for word in brightness contrast saturation hue sharpness I420 BGRx RGB16 P010_10LE BGR10A2_LE; do
    grep -q "$word" "$work/out" || { echo "inspect.sh: '$word' missing from the inspection ($2)" >&2; exit 1; }
  done
}

inspect "$plugin_dir" build

cmake --install "$build" --prefix "$work/prefix" >/dev/null
installed=$(dirname "$(find "$work/prefix" -name libgstchromakit.so)")
case "$installed" in
  "$work/prefix"/lib*/gstreamer-1.0) ;;
  *) echo "inspect.sh: plugin installed in $installed, not under the prefix's gstreamer-1.0" >&2; exit 1 ;;
esac
# The installed plugin loads the installed library, not the build tree's.
libs=$(ldd "$installed/libgstchromakit.so")
grep -q "libchromakit.so.1 => $work/prefix/" <<<"$libs" || {
  echo "$libs"
  echo "inspect.sh: the installed plugin does not load the prefix's libchromakit" >&2
  exit 1
}
inspect "$installed" prefix
echo "gst-inspect-1.0 finds chromakitconvert in the build tree and in the installed prefix"
