#!/bin/sh
# Fetches and unpacks Debian's source of the Qt the host already has
# (qt6-base), so that Qt for Windows is built from exactly the version whose
# moc, rcc and uic the cross build uses. The system's apt configuration is
# left alone: a private list of deb-src entries is made from the Debian
# archives the machine already uses.
# usage: scripts/fetch-qt-source.sh DEST-DIR VERSION
set -eu

dest=$1
version=$2
apt_dir=$dest/apt
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"

# deb822 stanzas and one-line entries of the Debian archive, turned into
# their deb-src twins.
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" \
        >>"$apt_dir/parts/debian-src.sources"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$f" >>"$apt_dir/sources.list"
done

apt() {
    apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" \
        -o Dir::Etc::SourceParts="$apt_dir/parts" \
        -o Dir::State::Lists="$apt_dir/lists" \
        -o Dir::Cache="$apt_dir/cache" \
        -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}
apt update >/dev/null
cd "$dest"
apt source --only-source "qt6-base=$version" >"$dest/fetch.log" 2>&1 || { cat "$dest/fetch.log" >&2; exit 1; }
