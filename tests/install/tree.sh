# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The files of an installed program below PREFIX, shared by the tests of the installed tree and
# of the Debian package: programs, desktop entry and metainfo (validated), icons, manual pages.
# Needs $id, $work and fail() from the caller.
check_tree() { # prefix
    local prefix=$1
    for f in bin/ferlax bin/ferlax-db bin/ferlax-launch; do
        [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
    done
    local desktop="$prefix/share/applications/$id.desktop"
    local meta="$prefix/share/metainfo/$id.metainfo.xml"
    [ -f "$desktop" ] || fail "no desktop entry"
    [ -f "$meta" ] || fail "no metainfo"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
    for s in 16 32 48 64 128 256; do
        local png="$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png"
        [ -f "$png" ] || fail "no ${s}px icon"
        file "$png" | grep -q "PNG image data, $s x $s," || fail "${s}px icon: $(file "$png")"
    done
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$meta" || fail "appstreamcli validate"
    grep -qx 'Exec=ferlax-launch' "$desktop" || fail "Exec is not the launcher"
    grep -qx "Icon=$id" "$desktop" || fail "Icon is not the program icon"
    grep -q '^Categories=.*Office;' "$desktop" || fail "not in the Office category"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" ||
        fail "metainfo does not name the desktop entry"
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$meta" ||
        fail "metainfo does not give the program's licence"
    # the release is dated by the changelog's newest entry, in the metainfo and the manual pages
    local changed released
    changed=$(dpkg-parsechangelog -l "${FERLAX_SOURCE_DIR:?}/debian/changelog" -S Date)
    [ -n "$changed" ] && released=$(date -u -d "$changed" +%F) || fail "no date in debian/changelog"
    grep -q "<release version=\"1.0\" date=\"$released\"/>" "$meta" ||
        fail "the metainfo's release is not dated $released"
    grep -q '<image>https://.*/install/screenshots/main-window.png</image>' "$meta" ||
        fail "the metainfo shows no screenshot"
    file "$prefix/share/doc/ferlax/screenshots/main-window.png" | grep -q "PNG image data" ||
        fail "the screenshot is not installed"
    for page in ferlax ferlax-db ferlax-launch; do
        local man
        man=$(ls "$prefix/share/man/man1/$page.1" "$prefix/share/man/man1/$page.1.gz" 2>/dev/null)
        [ -n "$man" ] || fail "no manual page for $page"
        # the page renders without a warning and names its command
        local text
        text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>"$work/man.err") ||
            fail "man $page: $(cat "$work/man.err")"
        [ -s "$work/man.err" ] && fail "man $page warns: $(cat "$work/man.err")"
        grep -q "^NAME" <<<"$text" && grep -q "^ *$page - " <<<"$text" ||
            fail "the manual page of $page does not name it"
        grep -q "^ferlax 1.0 *$released " <<<"$text" ||
            fail "the manual page of $page is not dated $released: $(tail -n1 <<<"$text")"
    done
}

