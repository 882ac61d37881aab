#!/usr/bin/env bash
# Installs the built program into temporary trees and checks what lands where, that the desktop
# files pass the freedesktop validators, and that uninstalling leaves nothing behind.
set -euo pipefail
cd "$(dirname "$0")/.."
ID=com.plotmarch.app
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected=$(cat <<LIST
bin/plotmarch
share/$ID/install-manifest.txt
share/applications/$ID.desktop
share/icons/hicolor/128x128/apps/$ID.png
share/icons/hicolor/16x16/apps/$ID.png
share/icons/hicolor/24x24/apps/$ID.png
share/icons/hicolor/256x256/apps/$ID.png
share/icons/hicolor/32x32/apps/$ID.png
share/icons/hicolor/48x48/apps/$ID.png
share/icons/hicolor/64x64/apps/$ID.png
share/icons/hicolor/scalable/apps/$ID.svg
share/metainfo/$ID.metainfo.xml
share/mime/packages/$ID.xml
LIST
)

# 1. Into a staging tree: exactly the expected files, each valid.
dest="$work/stage"
mkdir "$dest"
DESTDIR="$dest" PREFIX=/usr bash scripts/install.sh install >/dev/null
root="$dest/usr"
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] || fail "installed files differ: $(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual") || true)"
[ -x "$root/bin/plotmarch" ] || fail "the program is not executable"
desktop-file-validate "$root/share/applications/$ID.desktop" || fail "desktop entry"
grep -qx 'Exec=plotmarch %F' "$root/share/applications/$ID.desktop" || fail "desktop entry Exec line"
grep -qx 'MimeType=application/x-plotmarch;' "$root/share/applications/$ID.desktop" || fail "desktop entry MimeType"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$ID.metainfo.xml" >/dev/null || fail "metainfo"
xmllint --noout --relaxng data/mime-info.rng "$root/share/mime/packages/$ID.xml" 2>/dev/null || fail "MIME package"
for size in 16 24 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/$ID.png"
  # Width and height from the PNG header.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "icon $size is $dims"
done
# The MIME database built from the package knows the type, its glob and its parent.
cp -r "$root/share/mime" "$work/mime"
update-mime-database "$work/mime" 2>/dev/null || fail "update-mime-database"
grep -q 'application/x-plotmarch:\*\.pmarch' "$work/mime/globs2" || fail "MIME glob"
grep -qx 'application/x-plotmarch application/json' "$work/mime/subclasses" || fail "MIME parent"
# Installing twice is refused; uninstalling leaves only the staging folder.
if DESTDIR="$dest" PREFIX=/usr bash scripts/install.sh install >/dev/null 2>&1; then fail "second install accepted"; fi
DESTDIR="$dest" PREFIX=/usr bash scripts/install.sh uninstall >/dev/null
[ -z "$(find "$dest" -mindepth 1)" ] || fail "left after uninstall: $(find "$dest" -mindepth 1)"

# 2. Into a live prefix (no DESTDIR), where the desktop caches are updated; uninstalling removes
#    those too, and keeps what someone else put in the same folders.
prefix="$work/prefix"
mkdir -p "$prefix/share/applications"
echo keep > "$prefix/share/applications/other.desktop"
PREFIX="$prefix" bash scripts/install.sh install >/dev/null
if command -v update-mime-database >/dev/null; then
  [ -f "$prefix/share/mime/mime.cache" ] || fail "MIME cache not updated"
fi
PREFIX="$prefix" bash scripts/install.sh uninstall >/dev/null
left=$(cd "$prefix" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
case "$left" in
  "./share ./share/applications ./share/applications/other.desktop "|"./share ./share/applications ./share/applications/mimeinfo.cache ./share/applications/other.desktop ") ;;
  *) fail "left after uninstall from a live prefix: $left" ;;
esac
if PREFIX="$prefix" bash scripts/install.sh uninstall >/dev/null 2>&1; then fail "uninstall of nothing accepted"; fi

if [ "$failures" -gt 0 ]; then
  echo "install test: $failures failure(s)"
  exit 1
fi
echo "install test: passed"
