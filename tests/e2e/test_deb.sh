#!/usr/bin/env bash
# The Debian package: it builds with CPack from the build folder, depends on the
# runtime packages the game needs (and apt can satisfy them), carries the launcher, the
# game, the datafiles, the icon and a valid desktop entry, and its launcher names the
# paths the package really installs.
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$ARTIFACT_DIR"

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB did not build the package"; }
debs=("$scratch"/pkg/rovodoruvo_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one rovodoruvo_*.deb, found: ${debs[*]}"
deb=${debs[0]}

info=$(dpkg-deb --info "$deb")
contents=$(dpkg -c "$deb")
printf '%s\n\n%s\n' "$info" "$contents" >"$ARTIFACT_DIR/deb-contents.txt"

[ "$(dpkg-deb --field "$deb" Package)" = rovodoruvo ] || fail "package name is not rovodoruvo"

# Every package the game needs at run time, by name, whatever version bound or
# alternative dpkg-shlibdeps put beside it.
depends=$(dpkg-deb --field "$deb" Depends)
dependency_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/^ *//; s/ *$//')
for needed in liballegro4.4 liballeggl4.4 libglut3.12 libglu1-mesa x11-utils libc6 libstdc++6; do
    grep -qxF "$needed" <<<"$dependency_names" || fail "Depends lacks $needed: $depends"
done

# What `apt-get install ./rovodoruvo_*.deb` would do, without doing it: fails when a
# dependency names a package the system cannot provide.
apt-get -s install "$deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt-get cannot install the package"; }

listed_mode() {  # the permission column of one path in the package listing
    awk -v path="./$1" '$6 == path { print $1 }' <<<"$contents"
}
for program in usr/bin/rovodoruvo usr/lib/rovodoruvo/rovodoruvo; do
    [[ $(listed_mode "$program") == -rwxr-xr-x ]] || fail "$program missing or not executable in the package"
done
for file in usr/share/rovodoruvo/data/{texture,images,fonts,sounds}.dat usr/share/applications/rovodoruvo.desktop; do
    [[ $(listed_mode "$file") == -rw-r--r-- ]] || fail "$file missing from the package"
done
icon=$(awk '$6 ~ /^\.\/usr\/share\/icons\/hicolor\/[0-9]+x[0-9]+\/apps\/rovodoruvo\.png$/ { print $6 }' <<<"$contents")
[ -n "$icon" ] || fail "no hicolor icon in the package"

root=$scratch/root
dpkg-deb -x "$deb" "$root"

desktop-file-validate "$root/usr/share/applications/rovodoruvo.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"

# The icon sits in the folder of its own size.
size_folder=$(basename "$(dirname "$(dirname "$icon")")")
[ "$(identify -format '%wx%h' "$root/$icon")" = "$size_folder" ] ||
    fail "icon $icon is $(identify -format '%wx%h' "$root/$icon")"

for name in texture images fonts sounds; do
    cmp -s "$GAME_DATA_DIR/$name.dat" "$root/usr/share/rovodoruvo/data/$name.dat" ||
        fail "$name.dat in the package differs from the build's"
done

# The launcher was configured for the package's prefix, not the build's: the game and
# the data folder it names are the ones in the package.
launcher=$root/usr/bin/rovodoruvo
sh -n "$launcher" || fail "the launcher is not valid sh"
eval "$(grep -E '^(game|data)=' "$launcher")"
[ "$game" = /usr/lib/rovodoruvo/rovodoruvo ] || fail "launcher runs $game"
[ "$data" = /usr/share/rovodoruvo/data ] || fail "launcher links data to $data"
[ -x "$root$game" ] && [ -f "$root$data/images.dat" ] || fail "the launcher's paths are not in the package"

echo "PASS: $(basename "$deb"), Depends: $depends"
