# `./krx run --demo` as a newcomer runs it, driven through the accessibility bus.
add_test(NAME demo_run COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/demo_check.py
                               ${PROJECT_SOURCE_DIR}/krx)
set_tests_properties(demo_run PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     ENVIRONMENT "KRX_BUILD_DIR=${CMAKE_BINARY_DIR}")
