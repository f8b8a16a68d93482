#!/usr/bin/env bash
# Builds and runs an outside C program against chromakit in every way a consumer
# reaches it: the installed CMake package, add_subdirectory, FetchContent from a local
# path, and pkg-config; each against the shared and the static library. An including
# project's install must not install chromakit's files.
# Usage: run.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
here=$source/tests/install
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "consumers: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The library alone needs only a compiler and CMake: with every optional package hidden,
# each build type configures, turning the parts off with one line naming the packages
# (the add_subdirectory consumer below builds it so, in Debug); a part asked for
# explicitly fails with that line.
hide=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON)
# pkg-config finds nothing either (the GStreamer plugin looks for its packages with it).
without_pkgconfig() { PKG_CONFIG_LIBDIR="$work/no-pkgconfig" "$@"; }
for type in Debug Release RelWithDebInfo MinSizeRel; do
  echo "-- library alone, $type, no optional packages"
  log=$work/alone-$type.log
  without_pkgconfig cmake -S "$source" -B "$work/alone-$type" -DCMAKE_BUILD_TYPE=$type "${hide[@]}" >"$log" 2>&1 ||
    { cat "$log"; fail "$type: configure failed without the optional packages"; }
  for line in "not building the tests: needs libgtest-dev" \
    "not building the benchmarks: needs libbenchmark-dev" \
    "not building the command-line tool: needs libpng-dev libcli11-dev" \
    "not building the GStreamer plugin: needs libgstreamer1.0-dev"; do
    grep -q "$line" "$log" || { cat "$log"; fail "$type: no status line '$line'"; }
  done
done
if cmake -S "$source" -B "$work/asked" -DCK_BUILD_TESTS=ON "${hide[@]}" >"$work/asked.log" 2>&1; then
  fail "CK_BUILD_TESTS=ON without GoogleTest configured"
fi
grep -q "needs libgtest-dev" "$work/asked.log" || { cat "$work/asked.log"; fail "no message naming libgtest-dev"; }
if without_pkgconfig cmake -S "$source" -B "$work/asked-gst" -DCK_BUILD_GST=ON "${hide[@]}" >"$work/asked-gst.log" 2>&1; then
  fail "CK_BUILD_GST=ON without GStreamer configured"
fi
grep -q "libgstreamer1.0-dev" "$work/asked-gst.log" || { cat "$work/asked-gst.log"; fail "no message naming libgstreamer1.0-dev"; }

clang=$(command -v clang || true)
clangxx=$(command -v clang++ || true)
[ -n "$clang" ] && [ -n "$clangxx" ] || fail "needs clang (scripts/bootstrap.sh test installs it)"
for via in package subdirectory fetchcontent; do
  echo "-- CMake, $via"
  # Both included builds compile the library with the plain kernels only (CK_SIMD=OFF):
  # what they check is how chromakit is included, which the vector kernels do not
  # change, and those take most of the time of a build. FetchContent with no build
  # type: the included library must build so. add_subdirectory in Debug with every
  # optional package hidden: the library alone builds with nothing but a compiler, and
  # that compiler is clang, with chromakit's warnings as errors, so that the code stays
  # clean for both compilers. The vector kernels are checked there too: configured as
  # included with them on, every unit a plain-only build leaves out is compiled by
  # clang, unoptimised, with the tree's own flags (vector_units.cmake); then the tree
  # is turned plain-only and built.
  opts=()
  [ "$via" = subdirectory ] && opts=(-DCMAKE_BUILD_TYPE=Debug "${hide[@]}"
    -DCMAKE_C_COMPILER="$clang" -DCMAKE_CXX_COMPILER="$clangxx" -DCK_WERROR=ON
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  [ "$via" = fetchcontent ] && opts=(-DCK_SIMD=OFF)
  without_pkgconfig cmake -S "$here" -B "$work/$via" -DCK_VIA="$via" -DCK_SOURCE="$source" \
    -DCMAKE_PREFIX_PATH="$work/prefix" "${opts[@]}" >"$work/$via.log" 2>&1 || { cat "$work/$via.log"; fail "$via: configure failed"; }
  if [ "$via" = subdirectory ]; then
    cmake -DCOMMANDS="$work/$via/compile_commands.json" -DSOURCE="$source" \
      -P "$here/vector_units.cmake" >>"$work/$via.log" 2>&1 ||
      { cat "$work/$via.log"; fail "$via: the vector units do not compile with clang"; }
    without_pkgconfig cmake "$work/$via" -DCK_SIMD=OFF >>"$work/$via.log" 2>&1 ||
      { cat "$work/$via.log"; fail "$via: configure with the plain kernels only failed"; }
  fi
  cmake --build "$work/$via" -j 2 >>"$work/$via.log" 2>&1 || { cat "$work/$via.log"; fail "$via: build failed"; }
  "$work/$via/consumer_shared"
  "$work/$via/consumer_static"
  cmake --install "$work/$via" --prefix "$work/$via-prefix" >/dev/null
  installed=$(cd "$work/$via-prefix" && find . -type f | sort | tr '\n' ' ')
  [ "$installed" = "./bin/consumer_shared ./bin/consumer_static " ] ||
    fail "$via: install put more than the consumer's programs: $installed"
done

echo "-- pkg-config"
pc_dir=$(dirname "$(find "$work/prefix" -name chromakit.pc)")
pc() { PKG_CONFIG_PATH="$pc_dir" pkg-config "$@" chromakit; }
libdir=$(pc --variable=libdir)
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "$here/consumer.c" $(pc --cflags --libs) -o "$work/pc-shared"
LD_LIBRARY_PATH="$libdir" "$work/pc-shared"
# The static archive by name, with the private libraries it needs; a C compiler links.
static_libs=$(pc --static --libs | sed "s|-lchromakit\b|$libdir/libchromakit.a|")
# shellcheck disable=SC2046,SC2086
cc -std=c99 -Wall -Werror "$here/consumer.c" $(pc --cflags) $static_libs -o "$work/pc-static"
if ldd "$work/pc-static" | grep -q libchromakit; then fail "pkg-config static consumer uses the shared library"; fi
"$work/pc-static"
