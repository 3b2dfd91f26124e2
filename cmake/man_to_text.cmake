# Renders a manual page as plain text for the Windows package:
# cmake -DGROFF=... -DPAGE=page.1 -DTEXT=page.txt -P man_to_text.cmake
# Hyphenation is off (-rHY=0): a word broken at the line end would carry the
# typesetter's hyphen, which is no character of the page; -P-cbou leaves out
# the terminal's bold and underline sequences.
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rLL=78n -rHY=0 ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/windows_text.cmake)
ds_write_windows_text(${TEXT} "${text}")
