# One static library per layer of src/. Each layer lists its files by hand; a file in its folders
# that the list lacks stops the configuration, so nothing is left out of the build unseen. The
# build fails when a file includes a header of a layer above its own (check-layer-includes.cmake).

# kelvari_layer(TARGET FOLDERS dir... MAY_INCLUDE dir... FILES file... [OUTSIDE_LIBRARY file...])
# Paths are relative to src/. FOLDERS: where the layer's files live (with their subfolders);
# FILES: the library's;
# OUTSIDE_LIBRARY: files of the folders built elsewhere (an entry point, the other system's
# files), checked all the same.
function(kelvari_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;MAY_INCLUDE;FILES;OUTSIDE_LIBRARY")
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(files)
  foreach(f IN LISTS arg_FILES)
    list(APPEND files ${src}/${f})
  endforeach()

  # Every source and header in the folders must be listed.
  set(listed ${files})
  foreach(f IN LISTS arg_OUTSIDE_LIBRARY)
    list(APPEND listed ${src}/${f})
  endforeach()
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB_RECURSE present CONFIGURE_DEPENDS ${src}/${folder}/*.cpp ${src}/${folder}/*.h)
    foreach(f IN LISTS present)
      if(NOT f IN_LIST listed)
        message(FATAL_ERROR "${f} is in no list of ${target}: add it to the layer's CMakeLists.txt")
      endif()
    endforeach()
  endforeach()

  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt)
  list(JOIN listed "\n" lines)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${lines}\n")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.ok)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} "-DALLOWED=${arg_MAY_INCLUDE}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check-layer-includes.cmake
    DEPENDS ${listed} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/check-layer-includes.cmake
    COMMENT "Checking that ${target} includes no layer above it"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})

  add_library(${target} STATIC ${files})
  add_dependencies(${target} ${target}_includes)
  target_include_directories(${target} PUBLIC ${src})
  if(UNIX AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Each function and datum in a section of its own: a program links only what it calls
    # (--gc-sections), and kelvarictl is not the window program.
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()

# kelvari_system_files(SYSTEM_VAR OTHER_VAR [POSIX file...] [WIN32 file...] [LINUX file...])
# Sets SYSTEM_VAR to the files this system builds and OTHER_VAR to the rest, which the layer still
# checks (pass it as OUTSIDE_LIBRARY). LINUX files need the V4L2 radio devices: Linux only.
function(kelvari_system_files system_var other_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "POSIX;WIN32;LINUX")
  if(WIN32)
    set(system ${arg_WIN32})
    set(other ${arg_POSIX})
  else()
    set(system ${arg_POSIX})
    set(other ${arg_WIN32})
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND system ${arg_LINUX})
  else()
    list(APPEND other ${arg_LINUX})
  endif()
  set(${system_var} ${system} PARENT_SCOPE)
  set(${other_var} ${other} PARENT_SCOPE)
endfunction()
