#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a maintainer and a user meet it: dpkg-buildpackage builds it in a fresh
# clone of the source tree (the committed state plus changes to tracked files), lintian finds no
# error and no warning in the .deb files and the .changes, the package depends on what the
# program loads at run time (the SVG plugins above all), its files are all in place, and the
# program unpacked from it draws its toolbar pictures and shows its tray icon on a desktop.
#
#   package.sh     (FERLAX_SOURCE_DIR: the source tree; E2E_HARNESS: tests/e2e/harness.sh)
set -u
src=${FERLAX_SOURCE_DIR:?}
harness=${E2E_HARNESS:?}
artefacts=${E2E_ARTEFACTS:-.}
id=io.github.ferlax.Ferlax

if [ "${FERLAX_SANITIZE:-0}" = 1 ]; then
    # The package is built from the sources on its own; a sanitizer build tree adds nothing.
    echo "SKIP: the package test runs with the plain build"
    exit 77
fi
for tool in git dpkg-buildpackage dpkg-checkbuilddeps lintian dh; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIP: $src is not a git checkout"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$(dirname "$0")/tree.sh"

# ---- build from a clean clone ------------------------------------------------------------------
rev=$(git -C "$src" stash create 2>/dev/null)
rev=${rev:-$(git -C "$src" rev-parse HEAD)}
git clone -q --shared --no-checkout "$src" "$work/ferlax" || fail "git clone"
git -C "$work/ferlax" -c advice.detachedHead=false checkout -q "$rev" || fail "git checkout $rev"
untracked=$(git -C "$src" ls-files --others --exclude-standard | grep -v '^build' | head -5)
[ -n "$untracked" ] && echo "note: files not known to git are not in the package: $untracked"
(cd "$work/ferlax" && dpkg-checkbuilddeps) || fail "the build dependencies are not installed"
jobs=$(nproc 2>/dev/null || echo 2)
echo "dpkg-buildpackage -us -uc -b -j$jobs (log: $artefacts/package-build.log)"
(cd "$work/ferlax" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$artefacts/package-build.log" 2>&1 ||
    { tail -n 60 "$artefacts/package-build.log"; fail "dpkg-buildpackage"; }
version=$(cd "$work/ferlax" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$work/ferlax_${version}_${arch}.deb"
changes="$work/ferlax_${version}_${arch}.changes"
[ -f "$deb" ] && [ -f "$changes" ] || fail "no $deb or $changes: $(ls "$work")"
[ -f "$work/ferlax-dbgsym_${version}_${arch}.deb" ] || fail "no -dbgsym package: $(ls "$work")"

# ---- lintian: no errors, no warnings (an override in debian/ says why) -------------------------
lintian --fail-on error,warning --no-tag-display-limit "$changes" >"$work/lintian.log" 2>&1
status=$?
grep -v '^running with root privileges' "$work/lintian.log"
[ $status -eq 0 ] || fail "lintian"
grep -q '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"

# ---- what the package says about itself --------------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# the pictures are SVG, drawn by plugins no library links: without them every button is blank
plugins=$(dpkg -S /usr/lib/*/qt6/plugins/imageformats/libqsvg.so \
    /usr/lib/*/qt6/plugins/iconengines/libqsvgicon.so 2>/dev/null | cut -d: -f1 | sort -u)
[ -n "$plugins" ] || fail "no Debian package holds the Qt SVG plugins here"
for pkg in $plugins libqt6widgets6 libqt6gui6 libqt6core6 libqt6network6 libqt6multimedia6 \
    libsqlite3-0 libglib2.0-0 libsndfile1 libxcb1 shared-mime-info hicolor-icon-theme; do
    grep -Eq "(^|, )$pkg( |,|$)" <<<"$depends" || fail "Depends lacks $pkg"
done
[ -n "$(dpkg-deb -f "$deb" Description | sed -n '2p')" ] || fail "no extended description"

dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr"
doc="$work/unpacked/usr/share/doc/ferlax"
[ -f "$doc/copyright" ] && [ -f "$doc/changelog.gz" ] || fail "no copyright or changelog"
file "$work/unpacked/usr/bin/ferlax" | grep -q ', stripped' || fail "ferlax is not stripped"

# ---- the unpacked program on a desktop ---------------------------------------------------------
# The unpacked tree holds only the package's own files: the program it starts uses the plugins
# and libraries installed on this machine, as it would after apt-get install.
FERLAX_UNPACKED="$work/unpacked/usr/bin" FERLAX_WORK="$work" ARTEFACTS="$artefacts" \
    bash "$harness" --tray -- bash "$(dirname "$0")/package-desktop.sh"
status=$?
[ $status -eq 77 ] && exit 77 # no desktop tools: harness.sh said which
[ $status -eq 0 ] || fail "the unpacked program on the desktop"
echo "Debian package: ok"
