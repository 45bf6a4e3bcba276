# Expands every tests/golden/NAME.rs with `faultwise-expand --lines` and
# compares the output with NAME.expanded (the canonical token text, one
# statement per line). A first line `// flags: ...` gives the tool more
# flags (`--no-provide`). With FAULTWISE_BLESS=1 in the environment it writes
# the .expanded files instead:
#
#   FAULTWISE_BLESS=1 ctest --test-dir build/engine -R golden
#
# Run by CTest as: cmake -DEXPAND=<faultwise-expand> -DDIR=<this folder> -P check.cmake
file(GLOB inputs "${DIR}/*.rs")
list(SORT inputs)
if(NOT inputs)
  message(FATAL_ERROR "no golden inputs in ${DIR}")
endif()
set(bless "$ENV{FAULTWISE_BLESS}")
set(failed "")
foreach(input IN LISTS inputs)
  get_filename_component(name "${input}" NAME_WE)
  set(expected_file "${DIR}/${name}.expanded")
  file(STRINGS "${input}" first_line LIMIT_COUNT 1)
  set(flags "")
  if(first_line MATCHES "^// flags: (.*)$")
    separate_arguments(flags UNIX_COMMAND "${CMAKE_MATCH_1}")
  endif()
  execute_process(COMMAND "${EXPAND}" --lines ${flags} "${input}" OUTPUT_VARIABLE actual ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: faultwise-expand failed (${rc}): ${err}")
    list(APPEND failed "${name}")
    continue()
  endif()
  if(bless STREQUAL "1")
    file(WRITE "${expected_file}" "${actual}")
    message(STATUS "blessed ${name}.expanded")
    continue()
  endif()
  if(NOT EXISTS "${expected_file}")
    message(SEND_ERROR "${name}: no ${name}.expanded (bless with FAULTWISE_BLESS=1)")
    list(APPEND failed "${name}")
    continue()
  endif()
  file(READ "${expected_file}" expected)
  if(NOT actual STREQUAL expected)
    # The actual output stays in the test's working folder for a diff.
    set(actual_file "${CMAKE_CURRENT_BINARY_DIR}/${name}.actual")
    file(WRITE "${actual_file}" "${actual}")
    execute_process(COMMAND diff -u "${expected_file}" "${actual_file}" RESULT_VARIABLE diff_rc)
    if(NOT diff_rc EQUAL 1)
      message(STATUS "expected:\n${expected}\nactual:\n${actual}")
    endif()
    message(SEND_ERROR "${name}: the expansion differs from ${name}.expanded")
    list(APPEND failed "${name}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "golden expansions differ: ${failed}; after a deliberate change, bless with "
                      "FAULTWISE_BLESS=1 ctest --test-dir <build> -R golden")
endif()
