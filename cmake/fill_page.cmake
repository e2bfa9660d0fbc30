# Writes the page with its build-time values filled in: the integrity hash of
# each exact script the program serves, so the browser refuses any other file.
# Usage: cmake -DPAGE=<gui.html> -DHASHES="MARKER=path|MARKER=path" -DOUTPUT=<out.html>
#        -P fill_page.cmake
# Each @MARKER@ in the page becomes the base64 SHA-384 digest of its file.
string(REPLACE "|" ";" HASHES "${HASHES}")
file(READ "${PAGE}" page)
set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
foreach(pair IN LISTS HASHES)
  string(FIND "${pair}" "=" eq)
  string(SUBSTRING "${pair}" 0 ${eq} name)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${pair}" ${start} -1 path)
  file(SHA384 "${path}" hex)

  # Base64 of the 48 digest bytes: 16 groups of 3 bytes, so no padding.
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

  set(marker "@${name}@")
  string(FIND "${page}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "fill_page: ${PAGE} has no ${marker} to fill")
  endif()
  string(REPLACE "${marker}" "${digest}" page "${page}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${page}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
