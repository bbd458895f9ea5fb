# The build's layer rules catch what they are for: an include that runs up a layer fails the
# check and names the file and the line; a file missing from its layer's list stops the
# configuration. Run as: cmake -DSOURCE=<project> -DWORK=<scratch folder> -P layer_rules_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${SOURCE}/cmake/check-layer-includes.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/platform ${WORK}/src/drivers)

# expect(<condition words> MESSAGE <what failed>)
function(expect)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "MESSAGE" "")
  if(NOT (${arg_UNPARSED_ARGUMENTS}))
    message(FATAL_ERROR "${arg_MESSAGE}")
  endif()
endfunction()

# A driver may include the platform and the standard library.
file(WRITE ${WORK}/src/drivers/good.cpp "#include <vector>\n#include \"platform/port_bus.h\"\n")
file(WRITE ${WORK}/good.txt "${WORK}/src/drivers/good.cpp\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DLIST=${WORK}/good.txt "-DALLOWED=platform;drivers"
                        -DSTAMP=${WORK}/good.ok -P ${check}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
expect(status EQUAL 0 MESSAGE "a driver including the platform was refused:\n${out}")
expect(EXISTS ${WORK}/good.ok MESSAGE "the passing check left no stamp")

# The platform including the core, however the directive is spaced, fails with the place.
file(WRITE ${WORK}/src/platform/bad.h
     "#pragma once\n#include \"platform/ok.h\"\n  #  include <core/receiver.h>\n")
file(WRITE ${WORK}/bad.txt "${WORK}/src/platform/bad.h\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DLIST=${WORK}/bad.txt -DALLOWED=platform
                        -DSTAMP=${WORK}/bad.ok -P ${check}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
expect(NOT status EQUAL 0 MESSAGE "an upward include passed the check")
string(FIND "${out}" "src/platform/bad.h: #  include <core/receiver.h>" at)
expect(at GREATER -1 MESSAGE "the failure does not name the file and the include:\n${out}")
expect(NOT EXISTS ${WORK}/bad.ok MESSAGE "the failing check left a stamp")

# A file of a layer's folder that its list lacks stops the configuration, with its name.
file(REMOVE ${WORK}/src/platform/bad.h)
file(WRITE ${WORK}/src/platform/listed.cpp "int listed() { return 1; }\n")
file(WRITE ${WORK}/src/platform/forgotten.h "#pragma once\n")
file(WRITE ${WORK}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(layers LANGUAGES CXX)\n"
     "include(${SOURCE}/cmake/layers.cmake)\n"
     "kelvari_layer(probe_platform FOLDERS platform MAY_INCLUDE platform FILES platform/listed.cpp)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
expect(NOT status EQUAL 0 MESSAGE "a file missing from its layer's list passed the configuration")
string(REGEX REPLACE "[ \n]+" " " out "${out}")  # CMake wraps its messages
string(FIND "${out}" "forgotten.h is in no list of probe_platform" at)
expect(at GREATER -1 MESSAGE "the configuration does not name the forgotten file:\n${out}")
file(REMOVE_RECURSE ${WORK})
message(STATUS "layer rules: an upward include and an unlisted file are both refused")
