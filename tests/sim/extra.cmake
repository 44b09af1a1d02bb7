# The program tests start krx-unit-sim itself; the agreement test drives it with pymodbus as master.
if(TARGET sim_program AND TARGET krx-unit-sim)
  add_dependencies(sim_program krx-unit-sim)
  target_compile_definitions(sim_program PRIVATE KRX_UNIT_SIM="$<TARGET_FILE:krx-unit-sim>")
endif()
if(TARGET krx-unit-sim)
  add_test(NAME sim_pymodbus_agreement
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pymodbus_agreement.py
                   $<TARGET_FILE:krx-unit-sim>)
  set_tests_properties(sim_pymodbus_agreement PROPERTIES TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
