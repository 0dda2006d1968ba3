# The settings interface's inputs, on one handle of the sample printer kept for the run:
# status records, the init record, printer names, the merged device mode, capability ids.
# Each input is a few calls on a context already open: hundreds of inputs a second.
foreach(name settings_status settings_init settings_printer_name settings_devmode_ex settings_caps)
  zunt_add_fuzzer(${name})
  target_link_libraries(fuzz_${name} PRIVATE zuntexcapi)
endforeach()
