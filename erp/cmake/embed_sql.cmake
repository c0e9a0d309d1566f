# Writes a C++ source that returns each SQL script as a raw string literal, so the
# tool runs from any folder. Run with -P and:
#   OUTPUT   the .cpp to write
#   HEADER   the header it includes
#   SCRIPTS  "Function=path" pairs separated by "|"
string(REPLACE "|" ";" pairs "${SCRIPTS}")
set(delimiter "erpsql")
set(body "// Generated from the SQL scripts in erp/sql at build time; do not edit.\n")
string(APPEND body "#include \"${HEADER}\"\n")
foreach(pair IN LISTS pairs)
  string(FIND "${pair}" "=" eq)
  string(SUBSTRING "${pair}" 0 ${eq} function)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${pair}" ${start} -1 path)
  file(READ "${path}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} contains the raw-string delimiter )${delimiter}\"")
  endif()
  string(APPEND body "\nstd::string_view ${function}() {\n  return R\"${delimiter}(${text})${delimiter}\";\n}\n")
endforeach()
# Rewrite only on change, so dependants do not rebuild for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${body}")
