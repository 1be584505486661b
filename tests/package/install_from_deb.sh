#!/usr/bin/env bash
# Builds the Debian package from the build tree BUILD, unpacks it into a
# scratch root with dpkg -x, and runs --version and a headless --run from
# there. The AppStream file must validate and lintian, where installed, must
# report no error.
# Usage: install_from_deb.sh BUILD
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package $(basename "$deb")"
dpkg-deb --field "$deb" Depends
dpkg -x "$deb" "$work/root"
program="$work/root/usr/bin/pid-controller-model"
for file in share/applications/pid-controller-model.desktop share/man/man1/pid-controller-model.1.gz \
  share/icons/hicolor/32x32/apps/pid-controller-model.xpm share/doc/pid-controller-model/copyright \
  share/pid-controller-model/examples/step-response.json; do
  [ -f "$work/root/usr/$file" ] || { echo "missing: /usr/$file"; exit 1; }
done
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" --version
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" \
  --run "$work/root/usr/share/pid-controller-model/examples/step-response.json" --ticks 20 \
  >"$work/run.csv"
rows=$(wc -l <"$work/run.csv")
[ "$rows" -eq 22 ] || { echo "the run wrote $rows lines, not 22"; exit 1; }
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges" || true
  lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "lintian reports an error"; exit 1; }
fi
echo "installed from the package and ran"
