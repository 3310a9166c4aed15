# Message descriptions, frames, their compilation into the tester program and the read-back.
target_sources(zevl2 PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/MessageDescription.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/Frames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/FrameCompile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/FrameResults.cpp)

set(frame_tests "")
foreach(t FrameDescriptionTest FrameElementsTest FrameCompileTest FrameRunTest FrameFaultTest)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${t}.cpp)
    list(APPEND frame_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/${t}.cpp)
  endif()
endforeach()
if(frame_tests)
  kestrin_add_tests(zevl2_frame_tests
    SOURCES ${frame_tests} ${CMAKE_CURRENT_SOURCE_DIR}/tests/BenchFixture.cpp
    LIBS zevl2 kplatform kbench tester_disasm)
endif()
