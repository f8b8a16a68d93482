#!/usr/bin/env bash
# Installs the built library into a temporary prefix, then builds and runs an outside
# C program against it through the CMake package and through pkg-config.
# Usage: run.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
here=$2/tests/install
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$here" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
"$work/cmake-consumer/consumer"

pc_dir=$(dirname "$(find "$work/prefix" -name chromakit.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs chromakit)
# shellcheck disable=SC2086
cc -std=c99 -Wall -Werror "$here/consumer.c" $flags -o "$work/pc-consumer"
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir chromakit)
LD_LIBRARY_PATH="$libdir" "$work/pc-consumer"
