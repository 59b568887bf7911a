# Runs scripts/include-graph --game on a source tree and checks the outcome (cmake -P):
#   -DSCRIPT=... -DROOT=... -DEXPECT=passes|fails [-DMATCH=text the output must hold]
#   [-DWHERE=a README whose "Where is what" table is checked too]
# A run expected to fail must fail with MATCH in its output (so a crash of the script does not count).
foreach(var SCRIPT ROOT EXPECT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GraphCheck.cmake: ${var} is not set")
  endif()
endforeach()
set(where)
if(DEFINED WHERE)
  set(where --where ${WHERE})
endif()
execute_process(COMMAND ${SCRIPT} --game --root ${ROOT} ${where}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "passes" AND NOT result EQUAL 0)
  message(FATAL_ERROR "include-graph should pass on ${ROOT} but did not (${result}):\n${out}")
elseif(EXPECT STREQUAL "fails" AND NOT result EQUAL 1)
  message(FATAL_ERROR "include-graph should fail on ${ROOT} (status 1) but gave ${result}:\n${out}")
elseif(NOT EXPECT MATCHES "^(passes|fails)$")
  message(FATAL_ERROR "GraphCheck.cmake: EXPECT is '${EXPECT}', not passes or fails")
endif()
if(DEFINED MATCH)
  string(FIND "${out}" "${MATCH}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "include-graph's output on ${ROOT} lacks '${MATCH}':\n${out}")
  endif()
endif()
