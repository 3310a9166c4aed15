# Message descriptions, frames, their compilation into the tester program and the read-back.
target_sources(zevl2 PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/frames/MessageDescription.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/frames/Frames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/frames/FrameCompile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/frames/FrameResults.cpp)

kestrin_add_tests(zevl2_frame_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/FrameDescriptionTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/FrameElementsTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/FrameCompileTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/FrameRunTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/BenchFixture.cpp
  LIBS zevl2 kplatform kbench tester_disasm)
