# What both Windows cross builds share (included by mingw-w64-x86_64.cmake and
# mingw-w64-i686.cmake, which set KELVARI_MINGW_PREFIX first). The -posix compiler variants:
# the win32-thread ones have no std::thread or std::mutex. The programs are linked statically
# so they run without the compiler's DLLs; tests and test discovery run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KELVARI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVARI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVARI_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVARI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ ${KELVARI_MINGW_LINK_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KELVARI_MINGW_CXX_FLAGS}")
set(CMAKE_C_FLAGS_INIT "${KELVARI_MINGW_CXX_FLAGS}")

# No Qt for Windows: the Windows tray program is plain Win32 (src/win32).
set(KELVARI_BUILD_APP OFF CACHE BOOL "Build the Qt window program")

# Tests run under Wine, quietly and in a prefix of their own inside the build folder.
find_program(KELVARI_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(KELVARI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
          WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${KELVARI_WINE})
endif()
