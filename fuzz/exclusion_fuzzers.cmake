# The PJL command exclusion's inputs, on one handle of the sample printer kept for the run:
# bases, bases with update lines, command names of the value lists and of the queries, and
# printer names of the queries that open the printer themselves. Every base reopens the
# handle's context, so the base targets run fewer inputs.
foreach(name exclusion_base exclusion_updates exclusion_value_names exclusion_query_names exclusion_printer_name)
  if(name MATCHES "^exclusion_(base|updates)$")
    zunt_add_fuzzer(${name} RUNS 300)
  else()
    zunt_add_fuzzer(${name})
  endif()
  target_link_libraries(fuzz_${name} PRIVATE zuntexcapi)
endforeach()
