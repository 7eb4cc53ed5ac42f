# Run by CPack after it has staged the package's files (CPACK_PRE_BUILD_SCRIPTS):
# for the Debian package, gzips the manual pages and adds the copyright file
# and the compressed changelog in /usr/share/doc/zoetrix.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(gzip_program gzip REQUIRED)
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*.[1-9]")
foreach(page IN LISTS pages)
  if(page MATCHES "/man/man[1-9]/[^/]+$")
    execute_process(COMMAND ${gzip_program} -9nf ${page} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot compress ${page}")
    endif()
  endif()
endforeach()
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/zoetrix")
# Read by all, written by root alone, whatever the checkout's file modes.
file(COPY "${CPACK_ZOETRIX_DEBIAN_DIR}/copyright" "${CPACK_ZOETRIX_DEBIAN_DIR}/changelog"
     DESTINATION "${doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${doc}/changelog" "${doc}/changelog.Debian")
execute_process(COMMAND ${gzip_program} -9nf "${doc}/changelog.Debian" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Cannot compress ${doc}/changelog.Debian")
endif()
