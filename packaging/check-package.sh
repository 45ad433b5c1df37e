#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it: its contents,
# lintian (no errors), the desktop entries and the MIME type, the manual
# pages (each lists every option its program's --help names), and the
# installed programs run from a copy unpacked into a scratch
# folder (the simulated PLC headless on an installed sample, each trainer
# offscreen with --check --with-plc from a folder without an I/O list).
#   packaging/check-package.sh [BUILD]      (default build/, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- cpack"
# What the package holds is up to date (nothing to do after a full build).
cmake --build "$BUILD" --target trenvik_app1 trenvik_app2 trenvik_softplc trenvik_check \
  trenvik_check_basic trenvik_check_spraying trenvik_packaging_docs >/dev/null
rm -f "$BUILD"/trenvik_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD"/trenvik_*.deb)
dpkg-deb --field "$deb" Package Version Depends Section

echo "-- contents"
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
for f in /usr/bin/trenvik_app1 /usr/bin/trenvik_app2 /usr/bin/trenvik_softplc \
  /usr/share/trenvik/trenvik_app1.io /usr/share/trenvik/trenvik_app2.io \
  /usr/share/trenvik/examples/basic_trainer.awl /usr/share/trenvik/examples/spraying_line.awl \
  /usr/share/trenvik/examples/basic_trainer.vat \
  /usr/share/trenvik/examples/basic_trainer_library/main.awl \
  /usr/share/doc/trenvik/copyright /usr/share/doc/trenvik/changelog.gz \
  /usr/share/doc/trenvik/README.md /usr/share/doc/trenvik/softplc.md \
  /usr/share/man/man1/trenvik_app1.1.gz /usr/share/man/man1/trenvik_app2.1.gz \
  /usr/share/man/man1/trenvik_softplc.1.gz /usr/share/mime/packages/trenvik.xml \
  /usr/share/applications/trenvik_app1.desktop /usr/share/applications/trenvik_app2.desktop \
  /usr/share/applications/trenvik_softplc.desktop \
  /usr/bin/trenvik_check /usr/libexec/trenvik/trenvik_check_basic /usr/libexec/trenvik/trenvik_check_spraying \
  /usr/share/man/man1/trenvik_check.1.gz /usr/share/trenvik/exercises/basic-motor/exercise.yaml \
  /usr/share/trenvik/exercises/basic-motor/task.md /usr/share/trenvik/examples/exercises/basic-motor.awl; do
  grep -qx "$f" "$scratch/contents" || { echo "missing in the package: $f" >&2; exit 1; }
done
for p in trenvik_app1 trenvik_app2 trenvik_softplc; do
  for s in 16 32 48 256; do
    grep -qx "/usr/share/icons/hicolor/${s}x${s}/apps/$p.png" "$scratch/contents" ||
      { echo "missing icon: $p at $s px" >&2; exit 1; }
  done
done
dpkg-deb --field "$deb" Depends | grep -q 'fonts-liberation2' || { echo "no font dependency" >&2; exit 1; }
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || { echo "no shlibdeps" >&2; exit 1; }
dpkg-deb --field "$deb" Depends | grep -q 'libyaml-cpp' || { echo "no yaml-cpp dependency" >&2; exit 1; }

echo "-- lintian"
lintian --fail-on error "$deb"

echo "-- unpacked into a scratch root"
root="$scratch/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
cp -r "$root/usr/share/mime" "$scratch/mime"
update-mime-database "$scratch/mime" >"$scratch/mime.log" 2>&1 || { cat "$scratch/mime.log" >&2; exit 1; }
grep -qx 'text/x-stl-source:\*\.awl' "$scratch/mime/globs" || { echo "*.awl is not text/x-stl-source" >&2; exit 1; }
for m in "$root"/usr/share/man/man1/*.1.gz; do
  # Warnings from groff (bad requests, overlong lines) fail the check.
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$m" 2>&1 >/dev/null)
  [ -z "$out" ] || { echo "$m: $out" >&2; exit 1; }
done

bin="$root/usr/bin"
echo "-- every option of --help in the manual page"
for p in trenvik_app1 trenvik_app2 trenvik_softplc; do
  help=$("$bin/$p" --help)
  page=$(zcat "$root/usr/share/man/man1/$p.1.gz")
  opts=$(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
  [ -n "$opts" ] || { echo "$p --help lists no option" >&2; exit 1; }
  for o in $opts; do
    # Manual page sources write each '-' of an option as '\-'.
    grep -qF -- "${o//-/\\-}" <<<"$page" || { echo "$p: $o is not in the manual page" >&2; exit 1; }
  done
done
"$bin/trenvik_softplc" --headless --selfcheck --quiet "$root/usr/share/trenvik/examples/selfcheck_bitlogic.awl"
"$bin/trenvik_softplc" --headless --quiet "$root/usr/share/trenvik/examples/basic_trainer_library"
mkdir "$scratch/empty"
for app in trenvik_app1 trenvik_app2; do
  (cd "$scratch/empty" && QT_QPA_PLATFORM=offscreen TRENVIK_PLC_SOCKET="$scratch/$app.sock" \
    "$bin/$app" --check --with-plc)
done
# The installed checker grades an installed reference against its exercise.
(cd "$scratch" && "$bin/trenvik_check" --traces "$scratch/traces" basic-motor \
  "$root/usr/share/trenvik/examples/exercises/basic-motor.awl" >/dev/null)
echo "package OK: $deb"
