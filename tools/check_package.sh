#!/usr/bin/env bash
# Builds the Debian package from the Release configuration and checks it
# without installing it: its control fields, the files it would install, and
# that the programs it carries work once unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset release >/dev/null
version=$(sed -n 's/^project(ellipsoid-gen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
(cd build/release && cpack -G DEB >/dev/null)
package=$(ls build/release/ellipsoid-gen_"$version"_*.deb)
echo "package: $package"

fail() { echo "package check: $*" >&2; exit 1; }

info=$(dpkg-deb --info "$package")
for field in "Package: ellipsoid-gen" "Version: $version" "Maintainer: " "Depends: .*libc6" "Description: "; do
  grep -q "^ $field" <<<"$info" || fail "control field missing: $field"
done

contents=$(dpkg-deb --contents "$package" | awk '{ print $6 }')
for file in ./usr/bin/ellipsoid-gen ./usr/bin/ellipsoid-check ./usr/bin/ellipsoid-merge ./usr/bin/ellipsoid-set \
  ./usr/share/man/man1/ellipsoid-gen.1.gz ./usr/share/man/man1/ellipsoid-check.1.gz \
  ./usr/share/man/man1/ellipsoid-merge.1.gz ./usr/share/man/man1/ellipsoid-set.1.gz; do
  grep -qx "$file" <<<"$contents" || fail "$file is not in the package"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$package" "$unpacked"
"$unpacked/usr/bin/ellipsoid-gen" 3 4 ball | "$unpacked/usr/bin/ellipsoid-check" >/dev/null ||
  fail "the packaged programs do not work together"
"$unpacked/usr/bin/ellipsoid-gen" 2 3 ball >"$unpacked/ball.scene"
"$unpacked/usr/bin/ellipsoid-gen" 3 4 moon | "$unpacked/usr/bin/ellipsoid-merge" "$unpacked/ball.scene" - |
  "$unpacked/usr/bin/ellipsoid-check" >/dev/null || fail "the packaged merge does not make a sound scene"
"$unpacked/usr/bin/ellipsoid-gen" 20 40 ball | "$unpacked/usr/bin/ellipsoid-set" --fit |
  "$unpacked/usr/bin/ellipsoid-check" --strict >/dev/null || fail "the packaged set does not fit a body"
# The packaged pages are the configured ones: the version filled in, no
# placeholder left.
for program in ellipsoid-gen ellipsoid-check ellipsoid-merge ellipsoid-set; do
  page=$(zcat "$unpacked/usr/share/man/man1/$program.1.gz")
  grep -qF "ellipsoid\\-gen $version" <<<"$page" || fail "the manual page of $program lacks the version"
  ! grep -q '@[A-Za-z_]*@' <<<"$page" || fail "the manual page of $program holds a placeholder"
done
echo "package check: ok"
