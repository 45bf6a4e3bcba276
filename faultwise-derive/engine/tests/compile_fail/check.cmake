# Compiles quote_template.cpp once with every case written right, which must
# succeed, then once per case written wrong, which must fail with the
# diagnostic that names the fault: the name of the function the template
# checks call when they fail.
#
# Run by CTest as: cmake -DCXX=<compiler> -DSRC=<engine/src> -DDIR=<this folder> -P check.cmake
set(cases
    "template_leaves_a_delimiter_unclosed"
    "template_closes_a_delimiter_it_did_not_open"
    "template_closes_a_delimiter_it_did_not_open"
    "template_nests_delimiters_too_deep"
    "argument_name_is_not_one_word")
set(compile "${CXX}" -std=c++20 -fsyntax-only -I "${SRC}" "${DIR}/quote_template.cpp")

execute_process(COMMAND ${compile} -DBROKEN=0 OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quote_template.cpp with every case written right does not compile:\n${out}")
endif()

set(failed "")
set(n 0)
foreach(expected IN LISTS cases)
  math(EXPR n "${n} + 1")
  execute_process(COMMAND ${compile} -DBROKEN=${n} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    message(SEND_ERROR "case ${n} compiles; expected an error naming ${expected}")
    list(APPEND failed ${n})
  elseif(NOT out MATCHES "${expected}")
    message(SEND_ERROR "case ${n} fails without naming ${expected}:\n${out}")
    list(APPEND failed ${n})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "template checks that did not hold: cases ${failed}")
endif()
