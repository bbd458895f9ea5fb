# Cross build for 32-bit Windows (PE32, Windows XP and later, also the 9x family's port path)
# with Debian's MinGW-w64 compiler. Code for the Pentium Pro's instruction set and the x87 unit:
# it runs on processors without SSE2 (the machines ISA cards live in).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELVARI_MINGW_PREFIX i686-w64-mingw32)
set(KELVARI_MINGW_CXX_FLAGS "-march=i686 -mtune=generic -mfpmath=387 -mno-sse -mno-sse2")
set(KELVARI_MINGW_LINK_FLAGS
    "-Wl,--major-subsystem-version,5,--minor-subsystem-version,1,--major-os-version,5,--minor-os-version,1")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
