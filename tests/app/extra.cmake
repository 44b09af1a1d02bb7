# Not a test: shows every page for screenshots (see README).
add_executable(krx_show_pages ${CMAKE_CURRENT_LIST_DIR}/show_pages.cpp)
target_link_libraries(krx_show_pages PRIVATE krx_app krx_sim)
