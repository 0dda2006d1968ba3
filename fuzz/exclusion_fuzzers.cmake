# The PJL command exclusion's inputs, on one handle of the sample printer kept for the run:
# bases, bases with update lines, command names of the value lists. Every base reopens the
# handle's context, so the base targets run fewer inputs.
foreach(name exclusion_base exclusion_updates exclusion_value_names)
  if(name STREQUAL exclusion_value_names)
    zunt_add_fuzzer(${name})
  else()
    zunt_add_fuzzer(${name} RUNS 300)
  endif()
  target_link_libraries(fuzz_${name} PRIVATE zuntexcapi)
endforeach()
