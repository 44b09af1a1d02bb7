# Drives the real window through the accessibility bus against the simulated unit.
if(TARGET vm_krx_cfg AND TARGET krx-unit-sim)
  add_test(NAME a11y_values
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/a11y_values.py
                   $<TARGET_FILE:vm_krx_cfg> $<TARGET_FILE:krx-unit-sim>)
  set_tests_properties(a11y_values PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
