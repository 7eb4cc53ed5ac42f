# The merge as a library with a C interface (include/zoetrix.h): a shared
# library that exports only the interface's zoetrix_ names, with a versioned
# soname, and a static one, both from the same position-independent objects,
# which the program's core takes in too.
set(ZOETRIX_LIBRARY_SOURCES
  src/base/format.cpp
  src/base/message.cpp
  src/system/${ZOETRIX_SYSTEM}/files.cpp
  ${ZOETRIX_SYSTEM_EXTRA}
  src/io/reader.cpp
  src/io/writer.cpp
  src/gif/control_blocks.cpp
  src/gif/image_data.cpp
  src/base/input_warnings.cpp
  src/gif/lzw_in_order.cpp
  src/gif/lzw_tracker.cpp
  src/gif/lzw_encoder.cpp
  src/gif/lzw_smallest.cpp
  src/gif/gif_reading.cpp
  src/gif/lzw_decoder.cpp
  src/engine/canvas.cpp
  src/engine/stream_blocks.cpp
  src/engine/frame_maker.cpp
  src/engine/recompose.cpp
  src/engine/optimize.cpp
  src/engine/unoptimize.cpp
  src/merge/merge.cpp
  src/merge/selection.cpp
  src/inspect/inspect.cpp
  src/inspect/info_report.cpp
  src/api/zoetrix_api.cpp
  src/api/inspect_api.cpp
)
# WebAssembly builds these sources its own ways (wasm/CMakeLists.txt).
if(EMSCRIPTEN)
  return()
endif()
add_library(zoetrix_objects OBJECT ${ZOETRIX_LIBRARY_SOURCES})
set_target_properties(zoetrix_objects PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(zoetrix_objects PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
target_compile_options(zoetrix_objects PRIVATE ${ZOETRIX_WARNINGS})
# The version is CMake's project version, given to the code once, here.
target_compile_definitions(zoetrix_objects PUBLIC ZOETRIX_VERSION="${PROJECT_VERSION}"
                                           PRIVATE ZOETRIX_BUILDING)

# The Windows program takes the objects in; no library is built there, nor
# for the fuzz target, whose instrumented objects link only into it.
if(WIN32 OR ZOETRIX_FUZZ)
  return()
endif()

set(ZOETRIX_PUBLIC_INCLUDE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

add_library(zoetrix_shared SHARED $<TARGET_OBJECTS:zoetrix_objects>)
set_target_properties(zoetrix_shared PROPERTIES
  OUTPUT_NAME zoetrix
  EXPORT_NAME zoetrix
  VERSION ${PROJECT_VERSION}.0
  SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(zoetrix_shared INTERFACE ${ZOETRIX_PUBLIC_INCLUDE})
# Clang links no sanitizer runtime into a shared library (the program that
# loads it brings one), so the fuzz build's instrumented objects cannot be
# checked for undefined symbols there.
if(NOT EMSCRIPTEN)
  target_link_options(zoetrix_shared PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/src/api/exports.map)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    target_link_options(zoetrix_shared PRIVATE -Wl,--no-undefined)
  endif()
endif()

add_library(zoetrix_static STATIC $<TARGET_OBJECTS:zoetrix_objects>)
set_target_properties(zoetrix_static PROPERTIES OUTPUT_NAME zoetrix EXPORT_NAME zoetrix_static)
target_include_directories(zoetrix_static INTERFACE ${ZOETRIX_PUBLIC_INCLUDE})
# A C program that links the static library needs the C++ runtime, and, in
# a sanitized build, the sanitizers' runtime too.
target_link_libraries(zoetrix_static INTERFACE stdc++ m)
if(ZOETRIX_SANITIZE)
  target_link_options(zoetrix_static INTERFACE -fsanitize=address,undefined)
endif()

# `cmake --install` puts the libraries, the header, a pkg-config file and a
# CMake package (find_package(zoetrix) gives zoetrix::zoetrix).
install(TARGETS zoetrix_shared zoetrix_static EXPORT zoetrixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/zoetrix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(ZOETRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zoetrix)
install(EXPORT zoetrixTargets NAMESPACE zoetrix:: DESTINATION ${ZOETRIX_CMAKE_DIR})
include(CMakePackageConfigHelpers)
configure_file(src/api/zoetrixConfig.cmake.in ${PROJECT_BINARY_DIR}/zoetrixConfig.cmake COPYONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zoetrixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zoetrixConfig.cmake
              ${PROJECT_BINARY_DIR}/zoetrixConfigVersion.cmake
        DESTINATION ${ZOETRIX_CMAKE_DIR})
# The pkg-config file finds the prefix from where it lies, so that an
# installation moved or staged elsewhere works as well.
file(RELATIVE_PATH ZOETRIX_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(src/api/zoetrix.pc.in ${PROJECT_BINARY_DIR}/zoetrix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zoetrix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
