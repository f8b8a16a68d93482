#!/usr/bin/env bash
# Fetches camera photographs that Debian ships inside packages, for the benchmarks and
# the accuracy tool, without installing anything: `apt-get download` fetches each
# package (apt checks it against the signed archive index), `dpkg-deb -x` unpacks it
# into a scratch directory (no package scripts run), and only the listed pictures are
# copied into the cache directory. Idempotent: a filled cache is left as it is.
# Usage: scripts/fetch_pictures.sh [CACHE_DIR]
#        (default: $CK_PICTURES, else ${XDG_CACHE_HOME:-$HOME/.cache}/chromakit/pictures)
set -euo pipefail

cache=${1:-${CK_PICTURES:-${XDG_CACHE_HOME:-$HOME/.cache}/chromakit/pictures}}

# package  path inside the package  name in the cache
pictures=(
  "mate-backgrounds usr/share/backgrounds/mate/nature/LadyBird.jpg mate-ladybird.jpg"
  "mate-backgrounds usr/share/backgrounds/mate/nature/Storm.jpg mate-storm.jpg"
  "mate-backgrounds usr/share/backgrounds/mate/nature/YellowFlower.jpg mate-yellowflower.jpg"
  "mate-backgrounds usr/share/backgrounds/mate/nature/Wood.jpg mate-wood.jpg"
  "python3-skimage usr/lib/python3/dist-packages/skimage/data/astronaut.png skimage-astronaut.png"
  "python3-skimage usr/lib/python3/dist-packages/skimage/data/coffee.png skimage-coffee.png"
  "python3-skimage usr/lib/python3/dist-packages/skimage/data/chelsea.png skimage-chelsea.png"
  "python-matplotlib-data usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg matplotlib-grace-hopper.jpg"
)

missing_packages=()
for entry in "${pictures[@]}"; do
  read -r package _ name <<<"$entry"
  if [ ! -s "$cache/$name" ] && [[ ! " ${missing_packages[*]} " =~ " $package " ]]; then
    missing_packages+=("$package")
  fi
done
if [ ${#missing_packages[@]} -eq 0 ]; then
  echo "fetch_pictures: $cache has every picture"
  exit 0
fi

for tool in apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "fetch_pictures: needs $tool (Debian)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache" "$work/debs"
# Run as root, apt downloads as its own unprivileged user, which must reach the
# scratch directory and write into its download folder.
chmod 711 "$work"
chmod 777 "$work/debs"

for package in "${missing_packages[@]}"; do
  echo "fetch_pictures: downloading $package"
  (cd "$work/debs" && apt-get download -qq "$package")
  deb=$(find "$work/debs" -maxdepth 1 -name "${package}_*.deb" | head -n 1)
  [ -n "$deb" ] || { echo "fetch_pictures: apt-get download $package gave no package" >&2; exit 1; }
  dpkg-deb -x "$deb" "$work/$package"
done

for entry in "${pictures[@]}"; do
  read -r package path name <<<"$entry"
  [ -s "$cache/$name" ] && continue
  if [ ! -f "$work/$package/$path" ]; then
    echo "fetch_pictures: $package no longer holds $path" >&2
    exit 1
  fi
  cp "$work/$package/$path" "$cache/$name.tmp"
  mv "$cache/$name.tmp" "$cache/$name"
done
echo "fetch_pictures: pictures in $cache"
