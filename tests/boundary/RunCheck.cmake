# Runs cmake/CheckGameIncludes.cmake on the fixture folders: the good one passes, the bad one
# fails with one "file:line: error" per offending include and nothing for the allowed ones.
set(check ${SOURCE_ROOT}/cmake/CheckGameIncludes.cmake)
set(here ${SOURCE_ROOT}/tests/boundary)

execute_process(COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${here}/good -DSHOW_ROOT=${here} -P ${check}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the allowed includes were refused:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${here}/bad -DSHOW_ROOT=${here} -P ${check}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a folder that includes engine and library headers:\n${out}")
endif()
foreach(expected
    "bad/Scripts/Cellar.cpp:2: error: \"engine/core/World.h\""
    "bad/Scripts/Cellar.cpp:3: error: <nlohmann/json.hpp> is not a standard C\\+\\+ header"
    "bad/Scripts/Cellar.cpp:5: error: \"../../good/Scripts/Lantern.h\""
    "bad/Scripts/Cellar.cpp:6: error: \"Scripts/Missing.h\""
    "bad/Scripts/Cellar.cpp:7: error: \"platform/../../engine/core/World.h\""
    "bad/Scripts/Cellar.cpp:8: error: cannot tell what")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "expected a line matching '${expected}' in:\n${out}")
  endif()
endforeach()
foreach(allowed 1 4)
  if(out MATCHES "Cellar.cpp:${allowed}:")
    message(FATAL_ERROR "line ${allowed} is allowed but was reported:\n${out}")
  endif()
endforeach()
if(NOT out MATCHES "6 include\\(s\\)")
  message(FATAL_ERROR "expected six refused includes:\n${out}")
endif()
