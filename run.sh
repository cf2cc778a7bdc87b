#!/usr/bin/env bash
# Sets up, builds and starts Kelvora.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build
exec build/ui/kelvora
