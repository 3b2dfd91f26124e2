#!/usr/bin/env bash
# Builds soft.c without hardening, then hardened: the check must name each
# missing protection of the first and pass the second.
#   check_reports_faults.sh [--pe] CC CHECK_SCRIPT THIS_FOLDER
# --pe: CC is a mingw-w64 compiler and the programs are .exe files.
set -uo pipefail
pe=0
if [ "${1:-}" = --pe ]; then
  pe=1
  shift
fi
cc=$1 check=$2 here=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $pe -eq 1 ]; then
  soft=$work/soft.exe hard=$work/hard.exe mode=--pe
  "$cc" -O2 -fno-stack-protector -Wl,--disable-dynamicbase,--disable-nxcompat \
    -Wl,--disable-high-entropy-va -o "$soft" "$here/soft.c" || exit 2
  "$cc" -O2 -fstack-protector-strong -Wl,--dynamicbase,--nxcompat,--high-entropy-va \
    -o "$hard" "$here/soft.c" || exit 2
  expected="$soft: no DYNAMIC_BASE
$soft: no NX_COMPAT
$soft: no HIGH_ENTROPY_VA
$soft: no stack protector (__stack_chk_fail)"
else
  soft=$work/soft hard=$work/hard mode=
  "$cc" -O2 -no-pie -fno-stack-protector -U_FORTIFY_SOURCE -Wl,-z,norelro -Wl,-z,lazy \
    -o "$soft" "$here/soft.c" || exit 2
  "$cc" -O2 -fPIE -pie -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wl,-z,relro,-z,now \
    -o "$hard" "$here/soft.c" || exit 2
  expected="$soft: not position independent (PIE)
$soft: no read-only relocations (RELRO)
$soft: no immediate binding (BIND_NOW)
$soft: no stack protector (__stack_chk_fail)
$soft: no fortified libc calls (__*_chk)"
fi

out=$(bash "$check" $mode "$soft")
rc=$?
diff <(echo "$expected") <(echo "$out") || exit 1
[ $rc -eq 1 ] || { echo "exit code $rc for the soft program, not 1"; exit 1; }

bash "$check" $mode "$hard" || { echo "the hardened program was refused"; exit 1; }
