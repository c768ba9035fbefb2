# One static library per subsystem folder: qv_<folder>, sources globbed from
# src/<folder>, src/ as the public include root. Links name the subsystems the
# folder needs and nothing else, so a wrong-way include fails to link.
function(qv_add_library folder)
  cmake_parse_arguments(ARG "" "" "NEEDS;LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE _own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_c ${_own})
    get_filename_component(_d ${_c} DIRECTORY)
    list(FILTER _src EXCLUDE REGEX "^${_d}/")
  endforeach()
  set(_has_cpp FALSE)
  foreach(_f ${_src})
    if(_f MATCHES "\\.cpp$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  if(NOT _has_cpp)
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/qv_${folder}_stub.cpp)
    file(WRITE ${_stub} "// empty until the folder has sources\n")
    list(APPEND _src ${_stub})
  endif()
  add_library(qv_${folder} STATIC ${_src})
  target_include_directories(qv_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set(_links)
  foreach(_n ${ARG_NEEDS})
    list(APPEND _links qv_${_n})
  endforeach()
  target_link_libraries(qv_${folder} PUBLIC ${_links} ${ARG_LIBS})
  set_target_properties(qv_${folder} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
  # The moc step of an existing build folder does not notice a header added to
  # the folder (its rule depends only on the headers it already knows). When the
  # globbed list changes, drop the step's stamp so that it runs again.
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/qv_${folder}_sources.txt)
  string(REPLACE ";" "\n" _lines "${_src}\n")
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL _lines)
    file(WRITE ${_list} "${_lines}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/qv_${folder}_autogen/timestamp)
  endif()
endfunction()

# Every tests/<folder>/test_*.cpp is one Qt Test program linked against
# qv_<folder> (plus extra LIBS) and the shared simulated peers in tests/support.
# The tests read their files from DATA (default: the data folder beside them),
# a folder of the checkout, and keep Qt's runtime files in QV_RUNTIME_DIR.
function(qv_add_tests folder)
  cmake_parse_arguments(ARG "" "DATA" "LIBS" ${ARGN})
  if(NOT ARG_DATA)
    set(ARG_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  file(RELATIVE_PATH _data ${PROJECT_SOURCE_DIR} ${ARG_DATA})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  # ctest's time limit guards against a hang: the sanitizers make a test
  # several times slower, and a loaded machine more again. Qt Test's own
  # guard on one test function follows the same limit, so a slow function
  # is not taken for a hung one before ctest would take the program so.
  set(_timeout 300)
  if(QV_SANITIZE)
    set(_timeout 900)
  endif()
  math(EXPR _function_timeout_ms "${_timeout} * 1000")
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    set(_exe ${folder}_${_name})
    add_executable(${_exe} ${_t})
    target_link_libraries(${_exe} PRIVATE qv_${folder} qv_testsupport Qt5::Test ${ARG_LIBS})
    # The data folder goes on the compile line relative to the checkout
    # (qv_test_data_dir() in support/test_paths.h makes it whole).
    target_compile_definitions(${_exe} PRIVATE QV_TEST_DATA_SUBDIR="${_data}")
    set_target_properties(${_exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${_exe} COMMAND ${_exe})
    set_tests_properties(${_exe} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${_function_timeout_ms};XDG_RUNTIME_DIR=${QV_RUNTIME_DIR};ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1"
      TIMEOUT ${_timeout}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endforeach()
endfunction()
