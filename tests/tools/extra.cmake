# Not a test: shows the small windows for screenshots (see README).
add_executable(krx_show_tools ${CMAKE_CURRENT_LIST_DIR}/show_tools.cpp)
target_link_libraries(krx_show_tools PRIVATE krx_window)
add_dependencies(programs krx_show_tools)
