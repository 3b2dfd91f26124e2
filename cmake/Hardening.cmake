# Hardening of every program and library of the project, as Debian builds its
# own packages: the tool parses bytes from the network and files from
# outside. scripts/check-hardening.sh reads the built programs and fails when
# one of these is missing (CTest: hardening.check; the .exe files in
# scripts/test-windows.sh).
#
# _FORTIFY_SOURCE needs optimisation (without it glibc warns, and warnings are
# errors), so it is left out of Debug builds; it is also left out under the
# sanitizers, whose own checks of every memory access it would bypass. The
# sanitizer build is Debug for exact line numbers and is never shipped.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

if(DS_SANITIZE)
  set(DS_FORTIFY_CONFIGS "")
else()
  get_directory_property(ds_outer_options COMPILE_OPTIONS)
  if(ds_outer_options MATCHES "-fsanitize")  # the fuzz build
    set(DS_FORTIFY_CONFIGS "")
  else()
    set(DS_FORTIFY_CONFIGS "Release,RelWithDebInfo,MinSizeRel")
  endif()
endif()

# ds_hardening(target): the hardening flags for one target of the project.
function(ds_hardening target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  # The stack protector's runtime (libssp under mingw) comes in at the link.
  target_link_options(${target} PRIVATE -fstack-protector-strong)
  if(DS_FORTIFY_CONFIGS)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:${DS_FORTIFY_CONFIGS}>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  endif()
  if(WIN32)
    # Address space layout randomisation with 64-bit entropy, and no
    # execution of data pages.
    target_link_options(${target} PRIVATE LINKER:--dynamicbase LINKER:--nxcompat
                                          LINKER:--high-entropy-va)
  else()
    target_compile_options(${target} PRIVATE -fstack-clash-protection -fcf-protection)
    # Relocations read-only after start-up, all symbols bound at start.
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()
