# Where things go when installed, and the Debian package built from that with CPack.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS kelvarictl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kelvari)
  install(TARGETS kelvari RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET kelvari-window)
  # Where the launcher (kelvari) looks for it, from its own path: ${prefix}/lib/kelvari.
  install(TARGETS kelvari-window LIBRARY DESTINATION ${KELVARI_WINDOW_FOLDER}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# strip does.
if(UNIX AND CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${CMAKE_INSTALL_BINDIR}/kelvarictl
                      $<$<TARGET_EXISTS:kelvari>:${CMAKE_INSTALL_BINDIR}/kelvari>
                      $<$<TARGET_EXISTS:kelvari-window>:${KELVARI_WINDOW_FOLDER}/kelvari-window.so>)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()

# Installs file into destination, compressed without a time stamp (so that builds stay identical)
# when gzip is there; the compressed file is appended to the list named by outputs, for a target
# that builds it.
function(kelvari_install_gzipped file destination outputs)
  if(KELVARI_GZIP)
    add_custom_command(
      OUTPUT ${file}.gz
      COMMAND ${KELVARI_GZIP} -9 -n -k -f ${file}
      DEPENDS ${file}
      VERBATIM)
    install(FILES ${file}.gz DESTINATION ${destination})
    set(${outputs} ${${outputs}} ${file}.gz PARENT_SCOPE)
  else()
    install(FILES ${file} DESTINATION ${destination})
  endif()
endfunction()

if(UNIX AND NOT APPLE)
  set(KELVARI_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
  set(KELVARI_ICON_SVG ${KELVARI_DATA_DIR}/icons/kelvari.svg)

  if(TARGET kelvari)
    install(FILES ${KELVARI_DATA_DIR}/kelvari.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # Off until a user copies it to ~/.config/autostart/: not everyone wants the radio at login.
    install(FILES ${KELVARI_DATA_DIR}/autostart/kelvari.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvari/autostart)
    install(FILES ${KELVARI_ICON_SVG}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    # The tray's animation frames, drawn at build time (the theme's own index stays out).
    install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/share/icons/hicolor/
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
            FILES_MATCHING PATTERN "kelvari-tray-*.png")

    # Fixed sizes for panels and menus that do not scale the SVG themselves.
    find_program(KELVARI_RSVG_CONVERT rsvg-convert)
    if(KELVARI_RSVG_CONVERT)
      set(KELVARI_ICON_PNGS)
      foreach(size 16 22 24 32 48 64 128 256)
        set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/kelvari.png)
        add_custom_command(
          OUTPUT ${png}
          COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
          COMMAND ${KELVARI_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${KELVARI_ICON_SVG}
          DEPENDS ${KELVARI_ICON_SVG}
          COMMENT "Rendering the ${size}x${size} icon"
          VERBATIM)
        list(APPEND KELVARI_ICON_PNGS ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
      endforeach()
      add_custom_target(kelvari_icons ALL DEPENDS ${KELVARI_ICON_PNGS})
    else()
      message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
    endif()

    # The claim folder of the ISA cards, made at boot and by postinst.
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/tmpfiles/kelvari.conf
            DESTINATION lib/tmpfiles.d)
    # In the users' path: its --status is for everyone, the rest refuses anyone but root.
    install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/kelvari-enable-hardware
            DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(KELVARI_MAN_PAGES kelvari.1 kelvarictl.1 kelvari-enable-hardware.8)
  else()
    set(KELVARI_MAN_PAGES kelvarictl.1)
  endif()

  # Man pages carry the project version and are compressed, as Debian installs them.
  find_program(KELVARI_GZIP gzip)
  set(KELVARI_MAN_OUTPUTS)
  foreach(page ${KELVARI_MAN_PAGES})
    string(REGEX MATCH "[0-9]$" section ${page})
    set(man ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
    configure_file(${KELVARI_DATA_DIR}/man/${page} ${man} @ONLY)
    kelvari_install_gzipped(${man} ${CMAKE_INSTALL_MANDIR}/man${section} KELVARI_MAN_OUTPUTS)
  endforeach()
  if(KELVARI_MAN_OUTPUTS)
    add_custom_target(kelvari_man_pages ALL DEPENDS ${KELVARI_MAN_OUTPUTS})
  endif()

  # What Debian wants beside every package: the licence in machine-readable form and the
  # package's changelog, compressed.
  set(KELVARI_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kelvari)
  # With the program's name and addresses (the top CMakeLists.txt).
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                 ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright DESTINATION ${KELVARI_DOC_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kelvari)
  set(KELVARI_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${KELVARI_CHANGELOG} COPYONLY)
  set(KELVARI_CHANGELOG_OUTPUTS)
  kelvari_install_gzipped(${KELVARI_CHANGELOG} ${KELVARI_DOC_DIR} KELVARI_CHANGELOG_OUTPUTS)
  if(KELVARI_CHANGELOG_OUTPUTS)
    add_custom_target(kelvari_changelog ALL DEPENDS ${KELVARI_CHANGELOG_OUTPUTS})
  endif()
endif()

# The icon test compares the rendered sizes with the program's own tray picture.
if(TARGET gui_installed_icon_test)
  target_compile_definitions(gui_installed_icon_test
                             PRIVATE KELVARI_ICON_DIR="${CMAKE_CURRENT_BINARY_DIR}/icons")
  if(TARGET kelvari_icons)
    add_dependencies(gui_installed_icon_test kelvari_icons)
  else()
    set_tests_properties(gui_installed_icon_test PROPERTIES DISABLED TRUE)
  endif()
endif()

# The Debian package: `cpack -G DEB` in a build directory (scripts/package does it all).
set(CPACK_PACKAGE_NAME kelvari)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrami")
# The program's own addresses (the top CMakeLists.txt).
set(CPACK_PACKAGE_CONTACT "${KELVARI_PRODUCT_NAME} developers <${KELVARI_MAIL_ADDRESS}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FM radio controller in the notification area")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelvari lives in the notification area and drives an FM radio: an ISA-bus
tuner card through its I/O ports (Aztech/Packard Bell, AIMSLab RadioTrack,
AIMSLab RadioTrack II, Zoltrix, RadioReveal) or a Linux V4L2 radio device
such as a USB FM receiver, showing the station's RDS name and text. It
tunes 87.5 to 108.0 MHz, mutes, sets the volume, forces stereo or mono,
scans for stations and keeps 20 named presets; it forwards the receiver's
sound to the speakers, records it, mutes on a sleep timer, answers media
keys and players (MPRIS) and takes commands from a second start (kelvari
--next). Without a card it drives a built-in simulated one. The package
gives no program any privilege; kelvari-enable-hardware lets the members
of the group kelvari-ports use a real ISA card.")
# dpkg-shlibdeps finds the Qt 6 and C++ libraries; the rest is what the program and
# the maintainer scripts use without linking to it: the sound and RDS libraries are loaded
# when first used (platform/sound/sound_library.h, platform/radio_device/rds_linux.cpp).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, adduser, libasound2, libsndfile1, libv4l2rds0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)

if(KELVARI_BUILD_TESTS AND UNIX AND NOT APPLE)
  find_program(KELVARI_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(NOT KELVARI_DESKTOP_FILE_VALIDATE)
    set(KELVARI_DESKTOP_FILE_VALIDATE desktop-file-validate)  # the test then says it is missing
  endif()
  add_test(NAME desktop_entries
           COMMAND ${KELVARI_DESKTOP_FILE_VALIDATE}
                   ${PROJECT_SOURCE_DIR}/data/kelvari.desktop
                   ${PROJECT_SOURCE_DIR}/data/autostart/kelvari.desktop)
  find_program(KELVARI_DPKG_DEB dpkg-deb)
  if(TARGET kelvari AND KELVARI_DPKG_DEB)
    # Packs this build directory into a temporary folder and checks what the .deb holds.
    add_test(NAME package_contents
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-package ${CMAKE_BINARY_DIR})
    set_tests_properties(package_contents PROPERTIES TIMEOUT 300)
  endif()
endif()
