#!/usr/bin/env bash
# Installs the built program with its icons, desktop entry, file type and metainfo where the
# freedesktop rules put them, or removes exactly that again.
#   PREFIX=/usr/local DESTDIR= scripts/install.sh install|uninstall
# The list of what was installed (files and the folders that had to be created) is kept beside
# it, so uninstalling removes those and nothing else. Desktop caches are updated when the tools
# are there and the tree is the live one (no DESTDIR).
set -euo pipefail
cd "$(dirname "$0")/.."

action=${1:-}
PREFIX=${PREFIX:-/usr/local}
DESTDIR=${DESTDIR:-}
ROOT="$DESTDIR$PREFIX"
ID=com.plotmarch.app
MANIFEST=share/$ID/install-manifest.txt
ICON_SIZES=(16 24 32 48 64 128 256)

case "$PREFIX" in
  /*) ;;
  *) echo "PREFIX must be an absolute path: $PREFIX" >&2; exit 2 ;;
esac

# source → destination (relative to PREFIX) and mode
sources=(build/plotmarch data/$ID.desktop data/$ID.xml data/$ID.metainfo.xml data/icons/$ID.svg)
targets=(bin/plotmarch share/applications/$ID.desktop share/mime/packages/$ID.xml share/metainfo/$ID.metainfo.xml
         share/icons/hicolor/scalable/apps/$ID.svg)
modes=(755 644 644 644 644)
for size in "${ICON_SIZES[@]}"; do
  sources+=("build/host/icons/$size.png")
  targets+=("share/icons/hicolor/${size}x${size}/apps/$ID.png")
  modes+=(644)
done

live() { [ -z "$DESTDIR" ]; }
quietly() { command -v "$1" >/dev/null 2>&1 && "$@" >/dev/null 2>&1 || true; }

update_caches() {
  live || return 0
  [ -d "$ROOT/share/applications" ] && quietly update-desktop-database -q "$ROOT/share/applications"
  [ -d "$ROOT/share/mime/packages" ] && quietly update-mime-database "$ROOT/share/mime"
  [ -d "$ROOT/share/icons/hicolor" ] && quietly gtk-update-icon-cache -q -t -f "$ROOT/share/icons/hicolor"
  return 0
}

install_all() {
  for src in "${sources[@]}"; do
    [ -f "$src" ] || { echo "missing $src: run make build first" >&2; exit 1; }
  done
  if [ -f "$ROOT/$MANIFEST" ]; then
    echo "already installed in $ROOT (make uninstall first)" >&2
    exit 1
  fi
  local created=() i dir rel
  if [ ! -d "$ROOT" ]; then
    mkdir -p "$ROOT"
    created+=(".")
  fi
  # Folders that do not exist yet are ours to remove again.
  for rel in "${targets[@]}" "$MANIFEST"; do
    dir=$(dirname "$rel")
    local chain=()
    while [ "$dir" != "." ] && [ ! -d "$ROOT/$dir" ]; do
      chain=("$dir" "${chain[@]}")
      dir=$(dirname "$dir")
    done
    for dir in "${chain[@]}"; do
      mkdir -p "$ROOT/$dir"
      created+=("$dir")
    done
  done
  for i in "${!sources[@]}"; do
    install -m "${modes[$i]}" "${sources[$i]}" "$ROOT/${targets[$i]}"
  done
  {
    for dir in "${created[@]}"; do echo "dir $dir"; done
    for rel in "${targets[@]}"; do echo "file $rel"; done
    echo "file $MANIFEST"
  } > "$ROOT/$MANIFEST"
  update_caches
  echo "installed Plotmarch in $ROOT"
}

# Caches the desktop tools generated in a folder we created, once nothing of ours or anyone
# else's is left for them to describe.
drop_generated() {
  local dir=$1 path="$ROOT/$1"
  [ -d "$path" ] || return 0
  case "$dir" in
    share/mime)
      if [ -z "$(find "$path/packages" -type f 2>/dev/null)" ]; then rm -rf "$path"; fi ;;
    share/applications)
      if [ -z "$(find "$path" -type f ! -name mimeinfo.cache)" ]; then rm -f "$path/mimeinfo.cache"; fi ;;
    share/icons/hicolor)
      if [ -z "$(find "$path" -type f ! -name icon-theme.cache)" ]; then rm -f "$path/icon-theme.cache"; fi ;;
  esac
}

uninstall_all() {
  if [ ! -f "$ROOT/$MANIFEST" ]; then
    echo "Plotmarch is not installed in $ROOT" >&2
    exit 1
  fi
  local dirs=() kind rel
  while read -r kind rel; do
    case "$kind" in
      file) [ "$rel" = "$MANIFEST" ] || rm -f "$ROOT/$rel" ;;
      dir) dirs+=("$rel") ;;
    esac
  done < "$ROOT/$MANIFEST"
  rm -f "$ROOT/$MANIFEST"
  update_caches
  # Deepest first, and only when empty: anything someone else put there stays.
  local i
  for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
    if [ "${dirs[$i]}" = "." ]; then
      rmdir "$ROOT" 2>/dev/null || true
    else
      drop_generated "${dirs[$i]}"
      rmdir "$ROOT/${dirs[$i]}" 2>/dev/null || true
    fi
  done
  echo "removed Plotmarch from $ROOT"
}

case "$action" in
  install) install_all ;;
  uninstall) uninstall_all ;;
  *) echo "usage: $0 install|uninstall" >&2; exit 2 ;;
esac
