# Builds one include probe target and checks the outcome (cmake -P):
#   -DBUILD_DIR=... -DTARGET=... -DEXPECT=builds|fails [-DMISSING=header]
# A probe expected to fail must fail because MISSING is not found (so a missing target, a broken
# build or any other error does not count); one expected to build must build.
foreach(var BUILD_DIR TARGET EXPECT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ProbeBuild.cmake: ${var} is not set")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "builds")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build (its include is allowed) but did not:\n${out}")
  endif()
elseif(EXPECT STREQUAL "fails")
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} built, but its library must not see ${MISSING}:\n${out}")
  endif()
  string(REPLACE "." "[.]" pattern "${MISSING}")
  if(NOT out MATCHES "${pattern}: No such file or directory|'${pattern}' file not found")
    message(FATAL_ERROR "${TARGET} failed, but not because ${MISSING} was not found:\n${out}")
  endif()
  message(STATUS "${TARGET} fails as it should: ${MISSING} is not found")
else()
  message(FATAL_ERROR "ProbeBuild.cmake: EXPECT is '${EXPECT}', not builds or fails")
endif()
