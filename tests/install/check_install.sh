#!/usr/bin/env bash
# Installs the build into a temporary directory and checks the tree as a desktop and a package
# manager see it: check_install.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake=$1 build=$2 version=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null
usr=$root/usr
id=org.kelvora.Kelvora
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
# Outputs are taken whole before it is searched: grep -q would end a pipe early, and the writer's
# SIGPIPE would fail the pipeline at random.

for file in bin/kelvora bin/kelvora-check bin/kelvora-receiver-sim share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/man/man1/kelvora.1 share/man/man1/kelvora-check.1 share/man/man1/kelvora-receiver-sim.1; do
    [ -s "$usr/$file" ] || fail "$file is not installed"
done
for size in 16 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
    kind=$(file -b "$png")
    [[ $kind == "PNG image data, $size x $size,"* ]] || fail "$png is not a $size px PNG"
done

desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -q '^Comment=.*dialout' "$desktop" || fail "the desktop entry's comment lacks the dialout hint"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo"

for page in kelvora kelvora-check kelvora-receiver-sim; do
    file=$usr/share/man/man1/$page.1
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
    rendered=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
    grep -q "^NAME" <<<"$rendered" || fail "$page.1 does not render"
done

[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/kelvora" --version)" = "kelvora $version" ] ||
    fail "the installed kelvora does not tell its version"
usage=$("$usr/bin/kelvora-receiver-sim" --help)
grep -q '^Usage: kelvora-receiver-sim' <<<"$usage" || fail "the installed simulator does not start"
[ "$("$usr/bin/kelvora-check" --version)" = "kelvora-check $version" ] ||
    fail "the installed kelvora-check does not tell its version"
exit $failed
