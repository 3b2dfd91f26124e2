# Turns CHANGELOG.md into the changelog of the Debian package, in Debian's
# changelog format (the package is native: its version has no revision):
#
#   cmake -DSOURCE=CHANGELOG.md -DTARGET=changelog -DPACKAGE=name
#         -DVERSION=1.0.0 -DMAINTAINER="Name <address>" -P changelog_to_debian.cmake
#
# CHANGELOG.md keeps a strict shape so that both readers get the same text:
# text before the first release heading is its preamble (not copied); each
# release is "## VERSION (YYYY-MM-DD)", its groups "### Heading", their items
# "- text" with continuation lines indented by two blanks. Anything else in a
# release, or a newest release other than VERSION, stops the build: the
# package would otherwise ship a changelog that does not describe it.

# RFC 2822 date of a day at midnight UTC, as a changelog trailer wants it.
function(rfc2822_midnight day out)
  if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md: a release date is not YYYY-MM-DD: ${day}")
  endif()
  set(y ${CMAKE_MATCH_1})
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  # The weekday by Sakamoto's method (0 is Sunday).
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${m} - 1")
  list(GET offsets ${i} offset)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR w "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${w} weekday)
  list(GET months ${i} month)
  set(${out} "${weekday}, ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# One list element per line; the characters that CMake's lists treat as
# syntax stand in for themselves by markers until a line is written.
file(READ ${SOURCE} content)
string(REPLACE ";" "@DS_SEMICOLON@" content "${content}")
string(REPLACE "[" "@DS_OPEN@" content "${content}")
string(REPLACE "]" "@DS_CLOSE@" content "${content}")
string(REGEX REPLACE "\n$" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(text "")
set(date "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
    if(date)
      string(APPEND text "\n -- ${MAINTAINER}  ${date}\n\n")
    elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
      message(FATAL_ERROR "CHANGELOG.md: the newest release is ${CMAKE_MATCH_1}, "
                          "the project's is ${VERSION}")
    endif()
    string(APPEND text "${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    rfc2822_midnight(${CMAKE_MATCH_2} date)
  elseif(NOT date)
    # The preamble.
  elseif(line STREQUAL "")
  elseif(line MATCHES "^### (.+)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^- (.+)$")
    string(APPEND text "    - ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  ([^ ].*)$")
    string(APPEND text "      ${CMAKE_MATCH_1}\n")
  else()
    message(FATAL_ERROR "CHANGELOG.md:${number}: neither a heading nor a list item: ${line}")
  endif()
endforeach()
if(NOT date)
  message(FATAL_ERROR "CHANGELOG.md: no release heading \"## ${VERSION} (YYYY-MM-DD)\"")
endif()
string(APPEND text "\n -- ${MAINTAINER}  ${date}\n")
string(REPLACE "@DS_SEMICOLON@" ";" text "${text}")
string(REPLACE "@DS_OPEN@" "[" text "${text}")
string(REPLACE "@DS_CLOSE@" "]" text "${text}")
file(WRITE ${TARGET} "${text}")
