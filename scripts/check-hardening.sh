#!/usr/bin/env bash
# The hardening check (CTest: hardening.check; scripts/test-windows.sh for the
# .exe files): reads built programs and reports every protection that one of
# them lacks (cmake/Hardening.cmake sets them).
#
#   bash scripts/check-hardening.sh [--without-fortify] PROGRAM...  Linux (ELF)
#   bash scripts/check-hardening.sh --pe PROGRAM.exe...              Windows (PE)
#
# ELF: position independent (PIE), read-only relocations (GNU_RELRO), all
# symbols bound at start (BIND_NOW), the stack protector (__stack_chk_fail
# imported) and fortified libc calls (some __*_chk imported besides it).
# PE: the DLL characteristics DYNAMIC_BASE, NX_COMPAT and HIGH_ENTROPY_VA, and
# the stack protector (__stack_chk_fail linked in, or imported).
# --without-fortify: for a build without _FORTIFY_SOURCE (the Debug and the
# sanitizer builds, which are tested but never shipped; see
# cmake/Hardening.cmake).
# The compile-only flags (-fstack-clash-protection, -fcf-protection) leave no
# mark that every program is sure to carry, so they are not read back.
#
# Prints one line per fault ("PROGRAM: what is missing") and exits with 1
# when there is any, 2 when a program cannot be read.
set -uo pipefail

pe=0 fortify=1
case ${1:-} in
  --pe) pe=1; shift ;;
  --without-fortify) fortify=0; shift ;;
esac
[ $# -gt 0 ] || { echo "usage: check-hardening.sh [--pe|--without-fortify] PROGRAM..." >&2; exit 2; }

faults=0
fault() {
  echo "$1: $2"
  faults=1
}

check_elf() {
  local program=$1 header dynamic segments symbols
  header=$(readelf -hW "$program" 2>/dev/null) || { echo "$program: not an ELF file" >&2; exit 2; }
  dynamic=$(readelf -dW "$program")
  segments=$(readelf -lW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" || fault "$program" "not position independent (PIE)"
  grep -q 'GNU_RELRO' <<<"$segments" || fault "$program" "no read-only relocations (RELRO)"
  grep -Eq '\(BIND_NOW\)|\(FLAGS(_1)?\).*[[:space:]]NOW' <<<"$dynamic" ||
    fault "$program" "no immediate binding (BIND_NOW)"
  grep -q '__stack_chk_fail' <<<"$symbols" || fault "$program" "no stack protector (__stack_chk_fail)"
  [ $fortify -eq 0 ] || grep -Eo '__[a-z0-9_]+_chk\b' <<<"$symbols" | grep -vq '^__stack_chk_fail$' ||
    fault "$program" "no fortified libc calls (__*_chk)"
}

objdump_pe() {
  local tool
  for tool in x86_64-w64-mingw32-objdump objdump; do
    command -v "$tool" >/dev/null && { echo "$tool"; return; }
  done
  echo "check-hardening: no objdump for PE files (install binutils-mingw-w64-x86-64)" >&2
  exit 2
}

check_pe() {
  local program=$1 headers symbols flag tool
  tool=$(objdump_pe)
  headers=$("$tool" -p "$program" 2>/dev/null) || { echo "$program: not a PE file" >&2; exit 2; }
  for flag in DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA; do
    grep -Eq "^[[:space:]]+$flag\b" <<<"$headers" || fault "$program" "no $flag"
  done
  symbols=$("$tool" -t "$program" 2>/dev/null)
  grep -q '__stack_chk_fail' <<<"$symbols$headers" ||
    fault "$program" "no stack protector (__stack_chk_fail)"
}

for program in "$@"; do
  [ -f "$program" ] || { echo "$program: missing" >&2; exit 2; }
  if [ $pe -eq 1 ]; then check_pe "$program"; else check_elf "$program"; fi
done
exit $faults
