# zunt_generate_pages(<data dir> <output dir> <table name> <data files...>)
#
# Runs tools/gen/gen_pages.py at configure time over <data dir> (pages.tsv, controls.tsv
# and the optional picture tables), with the named-item symbols of the core: it writes
# <output dir>/page_tables.cpp (the page table <table name>) and
# <output dir>/dialogs_us.strings and dialogs_gm.strings, the [Dialog N] sections a
# resource library takes as EXTRA scripts. A change of any data file, of the symbols or
# of the generator configures again; a broken row stops the configure with its file and
# line.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(zunt_generate_pages data_dir out_dir table)
  set(generator ${PROJECT_SOURCE_DIR}/tools/gen/gen_pages.py)
  set(symbols ${PROJECT_SOURCE_DIR}/code64/common/items/data/symbols.tsv)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${generator} ${symbols} ${ARGN})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${generator} ${data_dir} ${symbols} ${out_dir} --table ${table}
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The pages of ${data_dir} could not be generated:\n${errors}")
  endif()
endfunction()
