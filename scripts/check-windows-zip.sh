#!/usr/bin/env bash
# Checks the Windows package for real: builds the .zip with CPack from the
# cross build, checks what it holds, unpacks it into a scratch folder and
# runs the unpacked programs under wine: datenschleuse-ini.exe writes an
# SQLite log's settings, datenschleuse.exe sends a file to the native Linux
# terminal simulator and must end with ERRORLEVEL 0, datenschleuse-report.exe
# must show the transfer. Every text is checked as Notepad reads it (UTF-8
# with a byte order mark, CR LF, no typesetter's hyphens), and the NET8
# limits the README states are the ones datenschleuse-ini.exe applies.
#
#   bash scripts/check-windows-zip.sh WINDOWS-BUILD NATIVE-BUILD
#
# Called by scripts/test-windows.sh, which has started the wine server.
set -euo pipefail
windows_build=$(cd "$1" && pwd)
native_build=$(cd "$2" && pwd)
wine_run="$windows_build/wine-run"

fail() { echo "check-windows-zip: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
(cd "$windows_build" && cpack -G ZIP >cpack.log 2>&1) ||
  { cat "$windows_build/cpack.log" >&2; fail "cpack failed"; }
zip="$windows_build/packages/datenschleuse-$version-windows-x64.zip"
[ -f "$zip" ] || fail "no package $zip"

scratch=$(mktemp -d)
terminal_pid=
# Keeps the status the script ends with: a simulator stopped here ends with
# 143, which set -e would otherwise make the script's (and skip the removal).
cleanup() {
  if [ -n "$terminal_pid" ] && kill "$terminal_pid" 2>/dev/null; then
    wait "$terminal_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

unzip -q "$zip" -d "$scratch/unpacked"
kit="$scratch/unpacked/datenschleuse-$version-windows-x64"
texts=(README-Windows.txt LICENSE.txt COPYRIGHT.txt man/datenschleuse.txt
       man/datenschleuse-terminal.txt man/datenschleuse-ini.txt man/datenschleuse-report.txt
       notices/mingw-w64.txt notices/gcc.txt notices/GPL-3.txt)
for file in datenschleuse.exe datenschleuse-terminal.exe datenschleuse-ini.exe \
            datenschleuse-report.exe "${texts[@]}"; do
  [ -s "$kit/$file" ] || fail "the zip lacks $file"
done
# As Notepad reads them: a byte order mark, then UTF-8; CR LF and nowhere a
# bare LF; none of the typesetter's hyphens (U+2010, soft hyphen, U+2212).
hyphens=(-e "$(printf '\342\200\220')" -e "$(printf '\302\255')" -e "$(printf '\342\210\222')")
for file in "${texts[@]}"; do
  [ "$(head -c 3 "$kit/$file" | od -An -tx1 | tr -d ' \n')" = efbbbf ] ||
    fail "$file does not begin with a UTF-8 byte order mark"
  iconv -f UTF-8 -t UTF-8 "$kit/$file" >/dev/null 2>&1 || fail "$file is no UTF-8"
  if LC_ALL=C grep -q $'[^\r]$' "$kit/$file" || LC_ALL=C grep -q $'^$' "$kit/$file"; then
    fail "$file has a line end without CR"
  fi
  if LC_ALL=C grep -q "${hyphens[@]}" "$kit/$file"; then
    fail "$file carries a typesetter's hyphen: $(LC_ALL=C grep -m1 "${hyphens[@]}" "$kit/$file")"
  fi
done
grep -q $'EXIT STATUS\r$' "$kit/man/datenschleuse.txt" || fail "datenschleuse.txt is no text page"
readme="$kit/README-Windows.txt"
# The README as one line, so that a phrase may break anywhere.
readme_text=$(tr -d '\r' <"$readme" | tr '\n' ' ' | tr -s ' ')
grep -q "Korvaline.Ini" <<<"$readme_text" || fail "the README does not name the settings file"
grep -q "UTF-8 with a byte order mark" <<<"$readme_text" ||
  fail "the README does not name its encoding"
for notice in SQLite notices.mingw-w64.txt notices.gcc.txt; do
  grep -q "$notice" "$kit/COPYRIGHT.txt" || fail "COPYRIGHT.txt does not name $notice"
done

# The kit in a server's layout: jobs\t1 is the working directory.
work="$scratch/site/jobs/t1"
mkdir -p "$work/Files" "$scratch/site/Files" "$scratch/terminal"
printf 'Lesedaten\r\n' >"$work/Files/Leser.dta"
exe() { "$wine_run" "$("$wine_run" winepath -w "$kit/$1" 2>/dev/null)" "${@:2}" </dev/null; }
got=$(exe datenschleuse-report.exe --version | tr -d '\r')
[ "$got" = "datenschleuse-report $version" ] || fail "datenschleuse-report.exe --version: $got"
(cd "$work" && exe datenschleuse-ini.exe write '..\..\Files\Korvaline.Ini' LOGIN=kvsystem \
  PASS=geheim 'NET8=sqlite:..\..\log.db' >/dev/null) || fail "datenschleuse-ini.exe failed"

# The NET8 limits the README states, tried on datenschleuse-ini.exe: the
# longest value of each kind is written, one character more is refused.
odbc_limit=$(sed -n 's/.*NET8 is the ODBC data source name, at most \([0-9]*\) characters.*/\1/p' \
  <<<"$readme_text")
sqlite_limit=$(sed -n 's/.*sqlite:PATH for an SQLite file, at most \([0-9]*\) characters in all.*/\1/p' \
  <<<"$readme_text")
[ -n "$odbc_limit" ] && [ -n "$sqlite_limit" ] || fail "the README states no NET8 limits"
net8_case() {  # NET8-VALUE EXPECTED-EXIT-CODE
  local code=0
  # A file of its own per case: wine's ReplaceFile fails on a bare relative
  # name, which a second write to the same file would need.
  (cd "$scratch" && exe datenschleuse-ini.exe write "net8-${#1}-$2.ini" LOGIN=a PASS=b \
    "NET8=$1" >/dev/null 2>&1) || code=$?
  [ "$code" = "$2" ] || fail "datenschleuse-ini.exe ended with $code for a NET8 of ${#1}" \
    "characters; the README's limits are $odbc_limit (ODBC) and $sqlite_limit (sqlite:)"
}
name() { head -c "$1" /dev/zero | tr '\0' "$2"; }
net8_case "$(name "$odbc_limit" K)" 0
net8_case "$(name $((odbc_limit + 1)) K)" 1
net8_case "sqlite:$(name $((sqlite_limit - 7)) d)" 0
net8_case "sqlite:$(name $((sqlite_limit - 6)) d)" 1

"$native_build/tools/terminal/datenschleuse-terminal" --listen 127.0.8.250 \
  --dir "$scratch/terminal" --log "$scratch/terminal.log" >/dev/null 2>&1 &
terminal_pid=$!
for _ in $(seq 100); do
  grep -q '^ready:' "$scratch/terminal.log" 2>/dev/null && break
  sleep 0.1
done
grep -q '^ready:' "$scratch/terminal.log" || fail "the simulator did not start"

# From a batch file, so the full ERRORLEVEL is seen.
printf '@echo off\r\n"%s" %%*\r\necho %%ERRORLEVEL%% > exitcode.txt\r\n' \
  "$("$wine_run" winepath -w "$kit/datenschleuse.exe" 2>/dev/null)" >"$work/run.bat"
output=$(cd "$work" && timeout 120 "$wine_run" cmd /c run.bat DNL 127.0.8.250 '.\Files\Leser.dta' \
  Leser.dta </dev/null 2>"$scratch/wine.err" | tr -d '\r' | iconv -f CP1252 -t UTF-8) || true
[ -f "$work/exitcode.txt" ] ||
  fail "wine ended before the batch file's last line: $(tail -n 20 "$scratch/wine.err")"
code=$(tr -d '\r ' <"$work/exitcode.txt")
[ "$code" = 0 ] || fail "datenschleuse.exe ended with $code: $output"
[ "$output" = '250 Datei "Leser.dta" übernommen (11 Bytes)' ] || fail "result line: $output"
cmp -s "$work/Files/Leser.dta" "$scratch/terminal/Leser.dta" || fail "the terminal's file differs"

(cd "$work" && exe datenschleuse-report.exe --days 1 --out 'report.html' >/dev/null) ||
  fail "datenschleuse-report.exe failed"
grep -q 'data-terminal="127.0.8.250"' "$work/report.html" || fail "the report lacks the transfer"
echo "check-windows-zip: $(basename "$zip") unpacks and runs under wine"
