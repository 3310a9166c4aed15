# Translates every test of the demo plan with quillor-dump and fails on a loader error record
# (command 100 to the processor) or a failed translation, so the plan keeps to what the loader
# translates.  cmake -DDUMP=<quillor-dump> -DPLAN=<demo.diz> -P CheckPlan.cmake
execute_process(COMMAND ${DUMP} --file ${PLAN} --list
                OUTPUT_VARIABLE list RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quillor-dump --list failed (${rc})")
endif()
string(REGEX MATCHALL "^\"[^\"]+\"|\n\"[^\"]+\"" ids "${list}")
list(LENGTH ids count)
if(count EQUAL 0)
  message(FATAL_ERROR "the plan lists no tests")
endif()
foreach(id IN LISTS ids)
  string(STRIP "${id}" id)
  string(REPLACE "\"" "" id "${id}")
  execute_process(COMMAND ${DUMP} --file ${PLAN} --test ${id}
                  OUTPUT_VARIABLE dump ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "test ${id}: quillor-dump failed (${rc}): ${err}")
  endif()
  if(dump MATCHES "\\[100 i[0-9]+ PROCESSOR\\]" OR dump MATCHES "FindCommandsSet: false")
    message(FATAL_ERROR "test ${id} translates with errors:\n${dump}")
  endif()
  message(STATUS "test ${id}: translated")
endforeach()
