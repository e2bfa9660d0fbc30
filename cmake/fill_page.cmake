# Writes the page with its build-time value filled in: the integrity hash of
# the exact QR script the program serves, so the browser refuses any other file.
# Usage: cmake -DPAGE=<gui.html> -DSCRIPT=<qrcode.js> -DOUTPUT=<out.html> -P fill_page.cmake
file(SHA384 "${SCRIPT}" hex)

# Base64 of the 48 digest bytes: 16 groups of 3 bytes, so no padding.
set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
set(digest "")
foreach(pos RANGE 0 90 6)
  string(SUBSTRING "${hex}" ${pos} 6 group)
  math(EXPR value "0x${group}")
  foreach(shift 18 12 6 0)
    math(EXPR index "(${value} >> ${shift}) & 63")
    string(SUBSTRING "${alphabet}" ${index} 1 char)
    string(APPEND digest "${char}")
  endforeach()
endforeach()

file(READ "${PAGE}" page)
set(marker "@QRCODE_SHA384@")
string(FIND "${page}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "fill_page: ${PAGE} has no ${marker} to fill")
endif()
string(REPLACE "${marker}" "${digest}" page "${page}")
file(WRITE "${OUTPUT}.tmp" "${page}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
