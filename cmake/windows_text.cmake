# Texts of the Windows package as Notepad reads them: UTF-8 behind a byte
# order mark (without it older Notepads take the bytes as the ANSI code page)
# and CR LF line ends.
#
#   include(windows_text.cmake) and call ds_write_windows_text(FILE TEXT), or
#   cmake -DSOURCE=in.txt -DTARGET=out.txt -P windows_text.cmake

# Writes text to path with a byte order mark and every line end as CR LF.
function(ds_write_windows_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 bom)
  file(WRITE ${path} "${bom}${text}")
endfunction()

if(DEFINED SOURCE AND DEFINED TARGET)
  file(READ ${SOURCE} content)
  ds_write_windows_text(${TARGET} "${content}")
endif()
