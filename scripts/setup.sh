#!/usr/bin/env bash
# Installs the Debian packages that Kelvora needs: setup.sh run (building and running the program
# and the simulator) or setup.sh test (that, and what the tests, fuzzing, benchmarks, the install
# check and packaging need).
# Idempotent: asks apt only for what is missing, and updates the package lists only then.
set -euo pipefail

run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    libtomlplusplus-dev
    fonts-liberation2 fonts-freefont-ttf fonts-dejavu-core
)
test_packages=(
    clang libfuzzer-14-dev libclang-rt-14-dev
    libbenchmark-dev
    desktop-file-utils appstream man-db
    dpkg-dev file
    stress-ng
    minicom picocom
    libxml2-utils
    tshark
    qt6-charts-dev libqt6opengl6-dev libqcustomplot-dev
)

case "${1:-}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: setup.sh run|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
