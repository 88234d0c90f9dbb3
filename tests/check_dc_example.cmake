# Runs the example host and checks that it played the dynamic contrast
# stream: a heading and one line per frame, the cut reported as a scene
# change.
execute_process(COMMAND ${EMULATOR} ${EXAMPLE} RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(r)
  message(FATAL_ERROR "example host failed (${r}):\n${out}\n${err}")
endif()
if(NOT out MATCHES "Dynamic contrast \\(")
  message(FATAL_ERROR "dynamic contrast stream not played:\n${out}")
endif()
string(REGEX MATCHALL "frame +[0-9]+ +(fade|bright) +level +[0-9]+ +scene change [01] +strength [0-9]+ +curve\\[4,8,12\\]" frames "${out}")
list(LENGTH frames n)
if(NOT n EQUAL 20)
  message(FATAL_ERROR "expected 20 dynamic contrast frames, found ${n}:\n${out}")
endif()
if(NOT out MATCHES "frame 12  bright level +[0-9]+  scene change 1")
  message(FATAL_ERROR "the cut to the bright scene was not reported as a scene change:\n${out}")
endif()
