# The command-line tests start krx-cfg (and vm_krx_cfg, for its version) as programs.
if(TARGET cli_krxcfg)
  add_dependencies(cli_krxcfg krx-cfg vm_krx_cfg)
  target_compile_definitions(cli_krxcfg PRIVATE KRX_CFG="$<TARGET_FILE:krx-cfg>"
                                                VM_KRX_CFG="$<TARGET_FILE:vm_krx_cfg>")
endif()
if(TARGET cli_inventory)
  add_dependencies(cli_inventory krx-cfg)
  target_compile_definitions(cli_inventory PRIVATE KRX_CFG="$<TARGET_FILE:krx-cfg>")
endif()
