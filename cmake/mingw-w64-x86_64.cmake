# Cross-building the Windows program (64-bit) with Debian's mingw-w64
# (g++-mingw-w64-x86-64). The C++ and GCC runtimes are linked in, so the
# program runs on a bare Windows 10 or 11 without any DLL of its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZOETRIX_MINGW x86_64-w64-mingw32)
# The program starts no threads: the win32 threading model needs no
# threading library beside it.
find_program(CMAKE_CXX_COMPILER NAMES ${ZOETRIX_MINGW}-g++-win32 ${ZOETRIX_MINGW}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZOETRIX_MINGW}-windres)
find_program(CMAKE_STRIP NAMES ${ZOETRIX_MINGW}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOETRIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
