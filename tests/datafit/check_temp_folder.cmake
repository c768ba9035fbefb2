# Checks that the guide maker, which the build runs, leaves the machine's
# temporary folder alone: Qt keeps its runtime files in the build tree's
# private folder, owned by the user with mode 0700. (The tests check their
# own runtime folder: test_program_entry.)
#
#   cmake -DGUIDE_MAKER=<exe> -DGUIDE_ENV=<a|b|...> -DBAR_LAYOUT=<xml> -DGUIDE_SOURCES=<dir>
#         -DRESOURCES=<dir> -DBUILD_DIR=<dir> -P check_temp_folder.cmake
#
# The guide maker runs with the environment of the build's command and with
# TMPDIR pointing at an empty folder that stands for the machine's temporary
# folder; that folder must stay empty.

function(check_private_folder path what)
  file(REAL_PATH "${path}" _real)
  file(REAL_PATH "${BUILD_DIR}" _build)
  string(FIND "${_real}/" "${_build}/" _at)
  if(NOT _at EQUAL 0)
    message(FATAL_ERROR "${what} ${path} lies outside the build tree ${BUILD_DIR}")
  endif()
  if(NOT IS_DIRECTORY "${_real}")
    message(FATAL_ERROR "${what} ${path} is no folder")
  endif()
  execute_process(COMMAND stat -c %a "${_real}" OUTPUT_VARIABLE _mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _mode STREQUAL "700")
    message(FATAL_ERROR "${what} ${path} has mode ${_mode}, not 700")
  endif()
endfunction()

string(REPLACE "|" ";" _env "${GUIDE_ENV}")
set(_runtime "")
foreach(_entry IN LISTS _env)
  if(_entry MATCHES "^XDG_RUNTIME_DIR=(.*)$")
    set(_runtime "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(_runtime STREQUAL "")
  message(FATAL_ERROR "the guide maker runs without XDG_RUNTIME_DIR")
endif()
check_private_folder("${_runtime}" "the guide maker's runtime folder")

set(_scratch "${BUILD_DIR}/tests/check_temp_folder")
file(REMOVE_RECURSE "${_scratch}")
file(MAKE_DIRECTORY "${_scratch}/tmp" "${_scratch}/work")
file(COPY "${RESOURCES}" DESTINATION "${_scratch}/work")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR TMPDIR=${_scratch}/tmp ${_env}
          "${GUIDE_MAKER}" "${BAR_LAYOUT}" "${GUIDE_SOURCES}" "${_scratch}/en.pdf" "${_scratch}/cn.pdf"
  WORKING_DIRECTORY "${_scratch}/work"
  RESULT_VARIABLE _result
  ERROR_VARIABLE _errors)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "the guide maker failed (${_result}):\n${_errors}")
endif()
file(GLOB _left LIST_DIRECTORIES true "${_scratch}/tmp/*" "${_scratch}/tmp/.*")
if(_left)
  message(FATAL_ERROR "the guide maker left in the temporary folder: ${_left}")
endif()
if(_errors MATCHES "XDG_RUNTIME_DIR|runtime directory")
  message(FATAL_ERROR "Qt did not take the runtime folder:\n${_errors}")
endif()
file(REMOVE_RECURSE "${_scratch}")
