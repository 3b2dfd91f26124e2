#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it uses apt-get; otherwise it names what to install.
#
#   bash scripts/install-deps.sh            # the build, the tests, the packages
#   bash scripts/install-deps.sh --demo     # only what scripts/demo.sh needs
#   bash scripts/install-deps.sh [--demo] PACKAGE...   # and these besides
set -euo pipefail

# The demonstration builds the tool and two companions and lists the logged
# rows: a compiler, CMake, SQLite and the ODBC headers the database layer is
# built against.
demo_packages=(
  cmake g++ make
  libsqlite3-dev sqlite3          # embedded transfer log and its shell
  unixodbc-dev                    # server databases through ODBC
)
test_packages=(
  pkg-config
  libgtest-dev libbenchmark-dev   # unit tests and benchmarks
  libssl-dev                      # tests cross-check digests and the cipher with libcrypto
  unixodbc                        # the ODBC driver manager's tools and settings
  postgresql odbc-postgresql      # a real PostgreSQL for the ODBC tests
  clang libclang-rt-14-dev        # libFuzzer targets
  valgrind                        # leak and descriptor checks of the soak test
  chromium                        # the report's page, opened headless by its tests
  groff-base man-db               # manual pages: rendered and checked for markup faults
  dpkg-dev                        # the Debian package's dependencies (dpkg-shlibdeps)
  lintian                         # Debian's checker, which judges the Debian package
  zip unzip                       # the Windows package
  icinga2-bin                     # a monitoring core runs the report's --check in its test
  faketime                        # deadlines tested against steps of the wall clock
  binutils                        # readelf: the hardening check of the built programs
)

packages=("${demo_packages[@]}")
if [ "${1:-}" = --demo ]; then
  shift
else
  packages+=("${test_packages[@]}")
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Please install these Debian packages first: ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Packages that bring a service (the monitoring core, PostgreSQL) must not
# start it: the tests start their own in temporary directories, and a system
# instance would only hold resources. policy-rc.d refuses every start for
# the time of the install, unless the machine already has a policy.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
  chmod 755 /usr/sbin/policy-rc.d
  trap 'rm -f /usr/sbin/policy-rc.d' EXIT
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
