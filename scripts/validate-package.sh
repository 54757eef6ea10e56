#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a Debian package of Solvane as a distribution or a school's IT would:
# lintian with no error and no warning, desktop-file-validate on the desktop
# entries, appstreamcli (pedantic) on the AppStream files and on the tree they
# describe, and man --warnings on the manual pages, at man's usual width and
# at lintian's. Prints lintian's info and pedantic tags for the record.
# Needs lintian, desktop-file-utils, appstream and man-db (scripts/setup.sh).
# Usage: scripts/validate-package.sh PACKAGE.deb
set -euo pipefail

deb="$(realpath "$1")"
readonly package_files=(
  usr/share/applications/solvane.desktop
  usr/share/applications/solvane-progres.desktop
  usr/share/metainfo/org.example.solvane.metainfo.xml
  usr/share/metainfo/org.example.solvane.progres.metainfo.xml
  usr/share/man/man1/solvane.1.gz
  usr/share/man/man1/solvane-progres.1.gz
  usr/share/doc/solvane/copyright
  usr/share/doc/solvane/changelog.gz
  usr/share/solvane/fonts/bravura/bravura.otf
  usr/share/solvane/fonts/bravura/metadata.json
  usr/share/solvane/fonts/bravura/LICENSE.txt
)
# man's width on a terminal, and the one lintian formats with.
readonly man_widths=(80 120)

failed=0
problem() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
for file in "${package_files[@]}"; do
  [ -f "$tree/$file" ] || problem "the package has no /$file"
done

# lintian exits with 1 on a tag of the severities named by --fail-on only.
echo "lintian $(lintian --version | awk '{print $2}') on $(basename "$deb"):"
if ! lintian --display-info --pedantic --fail-on error,warning "$deb"; then
  problem "lintian reports errors or warnings"
fi

for entry in "$tree"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || problem "desktop-file-validate rejects ${entry#"$tree"}"
done

# --no-net: the screenshots' addresses are checked for their form, not fetched.
for metainfo in "$tree"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --pedantic --no-net "$metainfo" || problem "appstreamcli rejects ${metainfo#"$tree"}"
done
# The whole tree: each component's desktop entry and icon are there.
appstreamcli validate-tree --pedantic --no-net "$tree" || problem "appstreamcli rejects the package's tree"

for page in "$tree"/usr/share/man/man1/*.1.gz; do
  for width in "${man_widths[@]}"; do
    messages="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH="$width" man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
    [ -z "$messages" ] || problem "man --warnings at $width columns on ${page#"$tree"}: $messages"
  done
done

if [ "$failed" -gt 0 ]; then
  echo "validate-package: $failed problems" >&2
  exit 1
fi
echo "validate-package: lintian, desktop-file-validate, appstreamcli and man --warnings pass"
