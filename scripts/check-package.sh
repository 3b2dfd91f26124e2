#!/usr/bin/env bash
# Checks the Debian package for real: builds it with CPack from a configured
# build, checks its declared dependencies, has Debian's package checker
# lintian judge it (any error or warning fails; its report is shown), and
# runs the programs it installs: the manual pages without markup faults, the
# companions' --version, the settings writer writes an SQLite log's
# settings, datenschleuse sends a file to the installed terminal simulator
# and must end with 0, and the installed report must show the transfer.
#
# As root (CI) the package is installed with dpkg -i, run from /usr, removed
# with dpkg -r, and none of its files may be left. An installation of the
# same name that an earlier, killed check left behind (it carries the
# check's marker) is removed first; any other one is an operator's and is
# never touched: the check refuses to run. On any failure the package is
# removed again. Otherwise (or with DS_PACKAGE_DPKG_INSTALL=0) the package
# is unpacked into a scratch root with dpkg -x.
#
#   bash scripts/check-package.sh BUILD_DIR
#
# The simulator listens on 127.0.9.1:5010; run it where that address is free
# (inside `unshare -n` on a shared machine).
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)

fail() { echo "check-package: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; fail "cpack failed"; }
deb="$build/packages/datenschleuse_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsqlite3 libodbc; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Debian's own judgement. The informational tags are shown too; they do not
# fail the check.
echo "check-package: lintian $(basename "$deb")"
set +e
lintian --fail-on error,warning --display-info "$deb"
verdict=$?
set -e
[ "$verdict" -eq 0 ] || fail "lintian found errors or warnings (exit $verdict)"

install=0
if [ "$(id -u)" -eq 0 ] && [ "${DS_PACKAGE_DPKG_INSTALL:-1}" = 1 ]; then install=1; fi
# Tells an installation of this check from an operator's: written before
# dpkg -i, removed after dpkg -r.
marker=/var/tmp/datenschleuse-check-package.installed

package_status() { dpkg-query -W -f='${db:Status-Status}' datenschleuse 2>/dev/null || true; }

scratch=$(mktemp -d)
simulator=
installed=0
cleanup() {
  [ -n "$simulator" ] && kill "$simulator" 2>/dev/null && wait "$simulator" 2>/dev/null
  # Purged, not only removed: a failed check leaves no configuration behind.
  if [ "$installed" = 1 ]; then dpkg -P datenschleuse >/dev/null 2>&1 && rm -f "$marker"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ "$install" = 1 ]; then
  status=$(package_status)
  if [ -n "$status" ] && [ "$status" != not-installed ]; then
    [ -f "$marker" ] || fail "a datenschleuse package not installed by this check is on the" \
      "machine ($status); remove it first (dpkg -r datenschleuse)"
    echo "check-package: purging the package an earlier check left installed"
    dpkg -P datenschleuse >/dev/null
  fi
  dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||' >"$scratch/files"
  : >"$marker"
  installed=1
  dpkg -i "$deb" >/dev/null
  prefix=/usr
else
  dpkg -x "$deb" "$scratch/root"
  prefix="$scratch/root/usr"
fi

# The manual pages, as installed, without a markup warning.
for page in datenschleuse datenschleuse-terminal datenschleuse-ini datenschleuse-report; do
  file="$prefix/share/man/man1/$page.1.gz"
  [ -f "$file" ] || fail "missing manual page $file"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# Every companion names the one release number.
for program in datenschleuse-terminal datenschleuse-ini datenschleuse-report; do
  got=$("$prefix/bin/$program" --version)
  [ "$got" = "$program $version" ] || fail "$program --version printed '$got'"
done

# A transfer with the installed programs, logged to SQLite, then reported.
work="$scratch/site/jobs/t1"
mkdir -p "$work/Files" "$scratch/site/Files" "$scratch/terminal"
printf 'Lesedaten\r\n' >"$work/Files/Leser.dta"
(cd "$work" && "$prefix/bin/datenschleuse-ini" write ../../Files/Korvaline.Ini \
  LOGIN=kvsystem PASS=geheim 'NET8=sqlite:..\..\log.db')
"$prefix/bin/datenschleuse-terminal" --listen 127.0.9.1 --dir "$scratch/terminal" \
  --log "$scratch/terminal.log" >/dev/null &
simulator=$!
for _ in $(seq 100); do
  grep -q '^ready: listening' "$scratch/terminal.log" 2>/dev/null && break
  sleep 0.1
done
grep -q '^ready: listening' "$scratch/terminal.log" || fail "the simulator did not start"

set +e
output=$(cd "$work" && "$prefix/bin/datenschleuse" DNL 127.0.9.1 '.\Files\Leser.dta' Leser.dta)
code=$?
set -e
[ "$code" -eq 0 ] || fail "datenschleuse ended with $code: $output"
[ "$output" = '250 Datei "Leser.dta" übernommen (11 Bytes)' ] || fail "result line: $output"
cmp -s "$work/Files/Leser.dta" "$scratch/terminal/Leser.dta" || fail "the terminal's file differs"

(cd "$work" && "$prefix/bin/datenschleuse-report" --days 1 --out "$scratch/report.html" >/dev/null) ||
  fail "datenschleuse-report failed"
grep -q 'data-terminal="127.0.9.1"' "$scratch/report.html" || fail "the report lacks the transfer"

if [ "$install" = 1 ]; then
  kill "$simulator" 2>/dev/null || true
  wait "$simulator" 2>/dev/null || true
  simulator=
  dpkg -r datenschleuse >/dev/null
  status=$(package_status)
  [ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r the package is $status"
  # Every file and every folder of its own is gone; the shared folders
  # (/usr/bin, /usr/share/man/man1, ...) stay, as other packages own them.
  while read -r path; do
    [ -n "$path" ] && [ "$path" != / ] || continue
    if [ -d "$path" ]; then
      dpkg-query -S "$path" >/dev/null 2>&1 || fail "dpkg -r left the folder $path"
    elif [ -e "$path" ] || [ -L "$path" ]; then
      fail "dpkg -r left $path"
    fi
  done <"$scratch/files"
  installed=0
  rm -f "$marker"
  echo "check-package: $(basename "$deb") passes lintian, installs, runs and removes cleanly"
else
  echo "check-package: $(basename "$deb") passes lintian, unpacks and runs"
fi
