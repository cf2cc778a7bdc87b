#!/usr/bin/env bash
# Builds the Debian package of Kelvora into build-package/: kelvora_<version>_<arch>.deb, with the
# dependencies that dpkg-shlibdeps finds in the binaries. Install it with
#   sudo apt-get install ./build-package/kelvora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
scripts/build.sh --target kelvora --target kelvora-check --target kelvora-receiver-sim build-package \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
echo "package: building the Debian package in build-package/"
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/kelvora_*.deb
