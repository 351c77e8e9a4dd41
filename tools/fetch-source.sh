#!/usr/bin/env bash
# Makes sure the upstream source of a pinned Debian source package is unpacked in the source cache and
# prints its folder. The cache lies outside the build tree ($TALVO_CACHE_DIR, else ~/.cache/talvo), so a
# deleted build/ never needs the network again.
#
#   fetch-source.sh PACKAGE       the version pinned in tools/sources.txt
#
# The folder is <cache>/<package>-<version>/ and holds the upstream tree (the orig tarball's top folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
pkg=${1:?usage: fetch-source.sh PACKAGE}
ver=$(awk -v p="$pkg" '$1 == p { print $2 }' "$top/tools/sources.txt")
if [ -z "$ver" ]; then
    echo "fetch-source: $pkg is not pinned in tools/sources.txt" >&2
    exit 2
fi
cache="${TALVO_CACHE_DIR:-${HOME:-/root}/.cache/talvo}"
dest="$cache/$pkg-$ver"
if [ -f "$dest/.complete" ]; then
    echo "fetch-source: $pkg $ver from the cache" >&2
    echo "$dest"
    exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/.lock-$pkg"
flock 9
if [ -f "$dest/.complete" ]; then echo "$dest"; exit 0; fi

upstream=${ver#*:}
upstream=${upstream%-*}
work=$(mktemp -d "$cache/.fetch-$pkg.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get source -qq --download-only "$pkg=$ver" >"$work/apt.log" 2>&1); then
    sed 's/^/    /' "$work/apt.log" >&2
    echo "fetch-source: Debian does not serve $pkg $ver (apt-get source failed). Pick a served version" \
         "(apt-cache showsrc $pkg), check the build's file list against it, and pin it in tools/sources.txt." >&2
    exit 1
fi
tarball=("$work/${pkg}_${upstream}.orig.tar."*)
if [ ! -f "${tarball[0]}" ]; then
    echo "fetch-source: ${pkg}_${upstream}.orig.tar.* not among the downloaded files" >&2
    exit 1
fi
mkdir "$work/tree"
tar -xf "${tarball[0]}" -C "$work/tree"
inner=("$work"/tree/*)
if [ ${#inner[@]} -eq 1 ] && [ -d "${inner[0]}" ]; then src=${inner[0]}; else src=$work/tree; fi
rm -rf "$dest"
mv "$src" "$dest"
touch "$dest/.complete"
echo "fetch-source: $pkg $ver fetched into the cache" >&2
echo "$dest"
