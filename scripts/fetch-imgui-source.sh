#!/usr/bin/env bash
# Fetches Dear ImGui 1.86 from Debian's source package into DEST/imgui for the
# Windows build, which needs the library's sources rather than Debian's Linux
# archive. The apt source list is private to DEST and derived from this
# machine's own sources with their type turned to deb-src, so the machine's
# apt state is left alone. apt-get checks the downloaded files against the
# checksums of the signed source index, and dpkg-source against the .dsc.
set -euo pipefail
dest=${1:?usage: fetch-imgui-source.sh DEST}
[ -f "$dest/imgui/imgui.h" ] && exit 0

apt_dir="$dest/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d"
: > "$apt_dir/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >> "$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] && sed -E 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/sources.list.d/$(basename "$sources")"
done
options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
         -o "Dir::State::Lists=$apt_dir/lists")
apt-get "${options[@]}" update -qq
(cd "$dest" && apt-get "${options[@]}" source --download-only imgui)
dsc=$(ls "$dest"/imgui_1.86*.dsc)
rm -rf "$dest/imgui"
dpkg-source -x "$dsc" "$dest/imgui" > /dev/null
grep -q '#define IMGUI_VERSION *"1.86"' "$dest/imgui/imgui.h"
