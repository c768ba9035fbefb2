# The tab widget's refresh button reads its icon at "..\..\Resource\refresh.ico",
# two folders above the working folder, which in normal use is the program
# folder (build/bin). This target puts a copy of the icon there, i.e. into
# <parent of the build folder>/Resource/refresh.ico. Include this file from the
# top-level CMakeLists.txt after QV_PROGRAM_DIR is set.
add_custom_target(qv_tab_refresh_icon ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_PROGRAM_DIR}/../../Resource
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${PROJECT_SOURCE_DIR}/resources/program/Resource/refresh.ico
          ${QV_PROGRAM_DIR}/../../Resource/refresh.ico
  COMMENT "Placing the tab refresh icon two folders above the program folder")
