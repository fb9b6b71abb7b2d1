#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package build-package/kav-radudireri_<version>_<arch>.deb: the
# programs and the plug-ins built optimised with Debian's build flags, packed by CPack
# from the install rules, then checked by lintian (which fails the script on an error).
#   sudo apt install ./build-package/kav-radudireri_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
out=build-package

# Debian's flags: optimised and hardened (fortified functions, stack protector, full
# RELRO, immediate binding), with the build folder's path kept out of the binaries.
# CMake reads no CPPFLAGS, so they go in with the compiler's flags. They are taken
# when the folder is first configured.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
export CFLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)"
export CXXFLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

# Only what the package holds is built: no tests, and installing builds nothing more.
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
nice cmake --build "$out" -j2 --target KAV_Radudireri kav_render kav_plugins kav_install_files

rm -f "$out"/kav-radudireri_*.deb
(cd "$out" && cpack -G DEB)
deb="$(ls "$out"/kav-radudireri_*.deb)"

echo "lintian $deb:"
lintian --fail-on error --display-info "$deb"
echo "Built $deb"
