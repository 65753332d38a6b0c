#!/usr/bin/env bash
# The Debian package: it builds with CPack from the build folder, passes Debian's own
# checks (lintian, AppStream's validator, the desktop entry validator, man's warnings),
# depends on the runtime packages the game needs (and apt can satisfy them), carries the
# launcher in /usr/games, the game, the datafiles, the icons, the desktop and AppStream
# entries, the manual page, the copyright and changelog, the picture of the hosting screen
# that the manual page shows, and its launcher, desktop entry
# and manual page name the paths the package really installs.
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
version=$(dpkg-deb --field "$deb" Version)

# lintian at its default level: no error and no warning. Its notes on how it was run
# (as root, an option's new name) go to stderr and are not tags.
lintian_rc=0
lintian --no-tag-display-limit "$deb" >"$scratch/lintian.out" 2>"$scratch/lintian.err" || lintian_rc=$?
cp "$scratch/lintian.out" "$ARTIFACT_DIR/lintian.txt"
if [ "$lintian_rc" != 0 ] || grep -q '^[EW]: ' "$scratch/lintian.out"; then
    cat "$scratch/lintian.out" "$scratch/lintian.err" >&2
    fail "lintian reports errors or warnings (exit code $lintian_rc)"
fi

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
for program in usr/games/rovodoruvo usr/lib/rovodoruvo/rovodoruvo; do
    [[ $(listed_mode "$program") == -rwxr-xr-x ]] || fail "$program missing or not executable in the package"
done
for file in usr/share/rovodoruvo/data/{texture,images,fonts,sounds}.dat \
    usr/share/applications/rovodoruvo.desktop usr/share/metainfo/rovodoruvo.metainfo.xml \
    usr/share/man/man6/rovodoruvo.6.gz usr/share/doc/rovodoruvo/{copyright,changelog.Debian.gz,hosting.png} \
    usr/share/lintian/overrides/rovodoruvo; do
    [[ $(listed_mode "$file") == -rw-r--r-- ]] || fail "$file missing from the package"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# The icon in at least two sizes, each in the folder of its own size.
icons=$(awk '$6 ~ /^\.\/usr\/share\/icons\/hicolor\/[0-9]+x[0-9]+\/apps\/rovodoruvo\.png$/ { print $6 }' <<<"$contents")
[ "$(wc -l <<<"$icons")" -ge 2 ] || fail "the icon comes in fewer than two sizes: $icons"
for icon in $icons; do
    size_folder=$(basename "$(dirname "$(dirname "$icon")")")
    [ "$(identify -format '%wx%h' "$root/$icon")" = "$size_folder" ] ||
        fail "icon $icon is $(identify -format '%wx%h' "$root/$icon")"
done

desktop=$root/usr/share/applications/rovodoruvo.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=/usr/games/rovodoruvo' "$desktop" || fail "the desktop entry runs $(grep '^Exec=' "$desktop")"

# AppStream's validator: no error and no warning (its infos and pedantic notes may stay).
# The entry launches the desktop entry the package carries.
metainfo=$root/usr/share/metainfo/rovodoruvo.metainfo.xml
appstream_rc=0
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.out" 2>&1 || appstream_rc=$?
cp "$scratch/appstream.out" "$ARTIFACT_DIR/appstream.txt"
if [ "$appstream_rc" != 0 ] || grep -q '^[EW]: ' "$scratch/appstream.out"; then
    cat "$scratch/appstream.out" >&2
    fail "appstreamcli validate reports errors or warnings (exit code $appstream_rc)"
fi
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] || fail "the AppStream entry launches '$launchable', not in the package"
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$release" = "${version%-*}" ] || fail "the AppStream entry's latest release is $release, the package's ${version%-*}"

# The changelog: the package's version is its latest entry's, and it is compressed at
# the highest level without a name or time, so that every build makes the same file.
zcat "$root/usr/share/doc/rovodoruvo/changelog.Debian.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest version is not the package's $version"
gzip -9n -c "$SOURCE_DIR/packaging/changelog" | cmp -s - "$root/usr/share/doc/rovodoruvo/changelog.Debian.gz" ||
    fail "changelog.Debian.gz is not the changelog compressed with gzip -9n"

# The copyright file in Debian's machine-readable format: it parses, every licence a
# Files paragraph names has its text, and the game's fonts carry DejaVu's licence.
# Debian's own Python, for which python3-debian is made.
/usr/bin/python3 - "$root/usr/share/doc/rovodoruvo/copyright" <<'EOF' || fail "the copyright file is not valid"
import re, sys
from debian.copyright import Copyright
with open(sys.argv[1], encoding="utf-8") as f:
    copyright = Copyright(f, strict=True)
texts = {p.license.synopsis for p in copyright.all_license_paragraphs()}
for files in copyright.all_files_paragraphs():
    if files.license.text:
        continue
    for name in re.split(r"\s+(?:and|or)\s+", files.license.synopsis):
        if name not in texts:
            sys.exit(f"Files: {' '.join(files.files)} names the licence {name} without its text")
fonts = copyright.find_files_paragraph("data/fonts.dat")
if "bitstream-vera" not in fonts.license.synopsis:
    sys.exit(f"the fonts are under {fonts.license.synopsis}, without DejaVu's bitstream-vera")
EOF

# The manual page: man finds nothing to warn about, and it describes every setting the
# game reads and the paths the package installs, the picture of the hosting screen among them.
man_page=$root/usr/share/man/man6/rovodoruvo.6.gz
LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l -Tutf8 "$man_page" >"$scratch/man.out" 2>"$scratch/man.err" ||
    fail "man cannot show the manual page: $(cat "$scratch/man.err")"
[ ! -s "$scratch/man.err" ] || fail "man warns about the manual page: $(cat "$scratch/man.err")"
sed 's/.\x08//g' "$scratch/man.out" >"$scratch/man.txt"  # the plain text, without overstriking
settings_keys=$(grep -o '"\[[A-Z0-9_]*\]"' "$SOURCE_DIR/src/core/settings.cpp" | tr -d '"')
[ -n "$settings_keys" ] || fail "no setting keys found in src/core/settings.cpp"
for text in $settings_keys /usr/games/rovodoruvo /usr/share/rovodoruvo/data/ /usr/share/doc/rovodoruvo/hosting.png; do
    grep -qF -- "$text" "$scratch/man.txt" || fail "the manual page does not mention $text"
done

for name in texture images fonts sounds; do
    cmp -s "$GAME_DATA_DIR/$name.dat" "$root/usr/share/rovodoruvo/data/$name.dat" ||
        fail "$name.dat in the package differs from the build's"
done

# The launcher was configured for the package's prefix, not the build's: the game and
# the data folder it names are the ones in the package.
launcher=$root/usr/games/rovodoruvo
sh -n "$launcher" || fail "the launcher is not valid sh"
eval "$(grep -E '^(game|data)=' "$launcher")"
[ "$game" = /usr/lib/rovodoruvo/rovodoruvo ] || fail "launcher runs $game"
[ "$data" = /usr/share/rovodoruvo/data ] || fail "launcher links data to $data"
[ -x "$root$game" ] && [ -f "$root$data/images.dat" ] || fail "the launcher's paths are not in the package"

echo "PASS: $(basename "$deb"), lintian and appstreamcli clean, Depends: $depends"
