# Builds one layer probe afresh and checks its outcome: "compiles", or "refused" because the
# compiler could not find HEADER (any other failure is a broken probe, not a layer).
file(REMOVE ${OBJECTS})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "([][+.*()^$])" "\\\\\\1" header_pattern "${HEADER}")
# GCC: "fatal error: SDL.h: No such file or directory"; clang: "fatal error: 'SDL.h' file not found".
set(not_found "(${header_pattern}: No such file or directory|'${header_pattern}' file not found)")
if(EXPECTED STREQUAL "compiles")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET}: <${HEADER}> should compile in this layer, but:\n${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "${TARGET}: <${HEADER}> compiled, but it lies outside this layer's reach")
elseif(NOT output MATCHES "${not_found}")
  message(FATAL_ERROR "${TARGET}: failed, but not for want of <${HEADER}>:\n${output}")
else()
  message(STATUS "${TARGET}: <${HEADER}> is out of reach, as it should be")
endif()
