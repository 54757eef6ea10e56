#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package of a build tree with CPack in a folder of its own
# and runs the package checks on it.
# Usage: package_validators_test.sh BUILD_DIR VALIDATE_SCRIPT
set -euo pipefail

build_dir=$1
validate=$2
package_dir="$(mktemp -d)"
trap 'rm -rf "$package_dir"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$package_dir" >"$package_dir/cpack.log" 2>&1 \
  || { cat "$package_dir/cpack.log"; exit 1; }
debs=("$package_dir"/solvane_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no solvane_*.deb"; cat "$package_dir/cpack.log"; exit 1; }
"$validate" "${debs[0]}"
