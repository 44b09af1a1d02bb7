# The command-line tests start krx-cfg (and vm_krx_cfg, for its version) as programs.
foreach(test cli_krxcfg cli_krxcfg_pages cli_inventory)
  if(TARGET ${test})
    add_dependencies(${test} krx-cfg vm_krx_cfg)
    target_compile_definitions(${test} PRIVATE KRX_CFG="$<TARGET_FILE:krx-cfg>"
                                               VM_KRX_CFG="$<TARGET_FILE:vm_krx_cfg>")
  endif()
endforeach()
