# zunt_add_module(<target> WINDOWS_NAME <name.dll> [EXPORTS sym...] SOURCES ...)
# Builds a loadable module named after its Windows file (name.dll -> name.so) into the
# module folder. With EXPORTS, only those symbols are visible (a linker version script),
# as a DLL exports only what its .def file lists.
function(zunt_add_module target)
  cmake_parse_arguments(M "" "WINDOWS_NAME" "EXPORTS;SOURCES" ${ARGN})
  string(REGEX REPLACE "\\.[dD][lL][lL]$" "" base "${M_WINDOWS_NAME}")
  add_library(${target} MODULE ${M_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${base}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ZUNT_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(M_EXPORTS)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
    list(JOIN M_EXPORTS ";\n    " syms)
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${syms};\n  local: *;\n};\n" @ONLY)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    # Clang links its sanitizer runtimes into executables only, so a sanitized module
    # leaves their symbols to the program that loads it.
    if(NOT (ZUNT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
      target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
  target_link_libraries(${target} PRIVATE zuntwin)
endfunction()
