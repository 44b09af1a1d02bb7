# Not a test: shows every page for screenshots (see README).
add_executable(krx_show_pages ${CMAKE_CURRENT_LIST_DIR}/show_pages.cpp)
target_link_libraries(krx_show_pages PRIVATE krx_window krx_sim)
add_dependencies(programs krx_show_pages)

# The screenshot command of the README, run on this build tree.
add_test(NAME app_screenshot
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/screenshot_check.sh ${PROJECT_SOURCE_DIR}/krx
                 ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(app_screenshot PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     ENVIRONMENT "KRX_BUILD_DIR=${CMAKE_BINARY_DIR}")

# The program test starts the tool itself.
if(TARGET app_program AND TARGET vm_krx_cfg)
  add_dependencies(app_program vm_krx_cfg)
  target_compile_definitions(app_program PRIVATE VM_KRX_CFG="$<TARGET_FILE:vm_krx_cfg>")
endif()
