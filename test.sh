#!/usr/bin/env bash
# Sets up, builds and runs every test headless: a short run of each fuzz target, then the
# test suite through ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test
scripts/build.sh build -DKELVORA_WERROR=ON
fuzz/run.sh 7
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
