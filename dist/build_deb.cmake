# Stages a package's files under its prefix and builds the package with
# dpkg-deb (arguments: see musl/CMakeLists.txt). The package is the same bytes
# from the same inputs: dpkg-deb sorts the members, --root-owner-group makes
# root their owner, EPOCH (the commit's time) becomes every time stamp, and
# one compression thread gives the same xz stream on any machine.
set(prefix "${PREFIX}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/DEBIAN" "${STAGE}/${prefix}/bin"
  "${STAGE}/${prefix}/share/man/man1" "${STAGE}/${prefix}/share/bash-completion/completions")
file(COPY_FILE "${BINARY}" "${STAGE}/${prefix}/bin/zeran")
file(COPY_FILE "${MANPAGE}" "${STAGE}/${prefix}/share/man/man1/zeran.1.gz")
file(COPY_FILE "${COMPLETION}" "${STAGE}/${prefix}/share/bash-completion/completions/zeran")
file(CHMOD "${STAGE}/${prefix}/bin/zeran" PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(file share/man/man1/zeran.1.gz share/bash-completion/completions/zeran)
  file(CHMOD "${STAGE}/${prefix}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
# The directories get one mode whatever the builder's umask.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${STAGE}/*")
foreach(directory "${STAGE}" ${directories})
  if(IS_DIRECTORY "${directory}")
    file(CHMOD "${directory}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

# Installed-Size is in KiB, as dpkg counts it.
set(bytes 0)
foreach(file bin/zeran share/man/man1/zeran.1.gz share/bash-completion/completions/zeran)
  file(SIZE "${STAGE}/${prefix}/${file}" size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")

# Continuation lines of Description start with a space; empty ones are " .".
file(READ "${DESCRIPTION_FILE}" description)
string(STRIP "${description}" description)
string(REPLACE "\n" "\n " description "${description}")
set(suggests "")
if(SUGGESTS)
  set(suggests "Suggests: ${SUGGESTS}\n")
endif()
file(WRITE "${STAGE}/DEBIAN/control" "Package: zeran
Version: ${VERSION}
Architecture: ${ARCH}
Maintainer: ${MAINTAINER}
Installed-Size: ${kib}
Section: utils
Priority: optional
${suggests}Description: ${SUMMARY}
 ${description}
")

set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --threads-max=1
    --build "${STAGE}" "${OUTPUT}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
