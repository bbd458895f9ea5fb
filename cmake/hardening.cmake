# The hardening Debian builds its packages with (dpkg-buildflags with hardening=+all): the
# installed kelvari may be given the raw-I/O capability, so it must carry all of it.
# scripts/check-package checks the binaries for it.

option(KELVARI_HARDENING "Build with the stack protector, fortify, PIE, full RELRO and bind-now" ON)
# Paths of the source and build folders left out of the binaries, so that two builds in
# different folders give the same bytes. Off by default: debuggers then need the source folder.
option(KELVARI_REPRODUCIBLE "Leave the build's own folders out of the binaries" OFF)

if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  if(KELVARI_HARDENING)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    # Fortify needs the optimiser; a Debug build would only warn about it in every file.
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()
if(KELVARI_REPRODUCIBLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  # Windows programs carry a link time in their header unless told not to.
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
