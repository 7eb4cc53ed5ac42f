# The Windows build's package: a zip holding a folder with zoetrix.exe, the
# README and the licence. `cpack` in the build folder (or the `windows`
# workflow preset) makes it.
install(TARGETS zoetrix RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)

set(CPACK_PACKAGE_NAME zoetrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zoetrix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join GIF images into one animated GIF")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zoetrix-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
