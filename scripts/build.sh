#!/usr/bin/env bash
# Configures and builds one build directory, all of it or only the given targets:
#   build.sh [--target NAME]... DIR [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
names=()
targets=()
while [ "${1:-}" = --target ]; do
    names+=("$2")
    targets+=(--target "$2")
    shift 2
done
dir=$1
shift
echo "build: configuring $dir/"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
    echo "build: building ${names[*]} in $dir/"
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
else
    echo "build: building everything in $dir/"
    cmake --build "$dir" -j "$(nproc)"
fi
