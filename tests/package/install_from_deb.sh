#!/usr/bin/env bash
# Builds the Debian package from the build tree BUILD, unpacks it into a
# scratch root with dpkg -x, and runs --version and a headless --run from
# there. The installed icons, MIME type and examples are checked, the AppStream
# file must validate pedantically and lintian, where installed, must report no
# error and no warning.
# Usage: install_from_deb.sh BUILD
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package $(basename "$deb")"
depends=$(dpkg-deb --field "$deb" Depends)
echo "$depends"
# The gradebook's driver is a plugin the shared-library scan cannot see.
grep -q 'libqt6sql6-sqlite' <<<"$depends" || { echo "Depends lacks libqt6sql6-sqlite"; exit 1; }
dpkg -x "$deb" "$work/root"
program="$work/root/usr/bin/pid-controller-model"
icons=(share/icons/hicolor/scalable/apps/pid-controller-model.svg)
for size in 16 32 48 64 128 256; do
  icons+=("share/icons/hicolor/${size}x${size}/apps/pid-controller-model.png")
done
for file in share/applications/pid-controller-model.desktop share/man/man1/pid-controller-model.1.gz \
  "${icons[@]}" share/doc/pid-controller-model/copyright share/mime/packages/pid-controller-model.xml \
  share/pid-controller-model/examples/step-response.json \
  share/pid-controller-model/examples/step-response.pidscenario.json \
  share/pid-controller-model/lessons/01-proportional.pidlesson.json; do
  [ -f "$work/root/usr/$file" ] || { echo "missing: /usr/$file"; exit 1; }
done
# Each PNG is the size its folder says, as an icon theme's lookup expects.
for size in 16 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/pid-controller-model.png"
  dimensions=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')
  [ "$dimensions" = "$size $size" ] || { echo "the ${size} px icon is $dimensions"; exit 1; }
done
echo "icons at 16 to 256 px and scalable"
# The desktop tells a scenario by its name, and leaves other JSON alone.
if command -v update-mime-database >/dev/null && command -v xdg-mime >/dev/null; then
  update-mime-database "$work/root/usr/share/mime"
  export XDG_DATA_DIRS="$work/root/usr/share:/usr/share"
  examples="$work/root/usr/share/pid-controller-model/examples"
  type=$(env -u DISPLAY xdg-mime query filetype "$examples/step-response.pidscenario.json")
  [ "$type" = "application/x-pid-scenario+json" ] || { echo "the scenario is $type"; exit 1; }
  type=$(env -u DISPLAY xdg-mime query filetype "$examples/step-response.json")
  [ "$type" = "application/json" ] || { echo "plain JSON is $type"; exit 1; }
  lesson="$work/root/usr/share/pid-controller-model/lessons/01-proportional.pidlesson.json"
  type=$(env -u DISPLAY xdg-mime query filetype "$lesson")
  [ "$type" = "application/x-pid-lesson+json" ] || { echo "the lesson is $type"; exit 1; }
  echo "xdg-mime: application/x-pid-scenario+json for the scenario, application/x-pid-lesson+json"
  echo "for the lesson, application/json for .json"
  unset XDG_DATA_DIRS
fi
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" --version
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" \
  --run "$work/root/usr/share/pid-controller-model/examples/step-response.json" --ticks 20 \
  >"$work/run.csv"
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" \
  --lesson "$work/root/usr/share/pid-controller-model/lessons/01-proportional.pidlesson.json" \
  >/dev/null
rows=$(wc -l <"$work/run.csv")
[ "$rows" -eq 22 ] || { echo "the run wrote $rows lines, not 22"; exit 1; }
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
fi
if command -v lintian >/dev/null; then
  lintian --info --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges" || true
  lintian --fail-on error,warning "$deb" >/dev/null 2>&1 ||
    { echo "lintian reports an error or a warning"; exit 1; }
fi
echo "installed from the package and ran"
