#!/usr/bin/env bash
# The uninstaller's discovery and leftover matching on a generated machine
# tree: N desktop entries, each with leftovers in the XDG folders, among
# unrelated entries.   bench/uninstaller.sh [BUILD_DIR] [N]   (defaults: build, 500)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
count="${2:-500}"
bench="$build/bin/zentidy-bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "missing hyperfine (scripts/install-deps)" >&2; exit 1; }

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
home="$root/home/tester"
mkdir -p "$root/usr/share/applications" "$home/.config" "$home/.cache" "$home/.local/share" \
         "$home/.local/state" "$root/etc/xdg" "$root/var/cache" "$root/var/lib"
for i in $(seq 1 "$count"); do
  id="org.example.App$i"
  printf '[Desktop Entry]\nType=Application\nName=App %s\nExec=app%s\n' "$i" "$i" \
    > "$root/usr/share/applications/$id.desktop"
  mkdir -p "$home/.config/$id" "$home/.cache/$id" "$home/.local/share/App $i" "$root/var/lib/unrelated$i"
  echo x > "$home/.config/$id/settings"
  echo x > "$home/.config/$id.conf"
  echo x > "$home/.local/state/noise$i"
done
echo "applications: $count; entries in the searched folders: $(find "$root/etc" "$root/var" "$home" -mindepth 1 -maxdepth 3 | wc -l)"
"$bench" uninstaller "$root"
hyperfine --warmup 1 --runs 5 "$bench uninstaller $root"
