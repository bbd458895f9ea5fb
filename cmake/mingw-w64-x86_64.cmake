# Cross build for 64-bit Windows (XP x64 and later) with Debian's MinGW-w64 compiler.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KELVARI_MINGW_PREFIX x86_64-w64-mingw32)
# The PE header admits Windows XP x64 (5.2).
set(KELVARI_MINGW_LINK_FLAGS
    "-Wl,--major-subsystem-version,5,--minor-subsystem-version,2,--major-os-version,5,--minor-os-version,2")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
