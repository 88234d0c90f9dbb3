# Runs the example host: it must succeed, its load line must reach standard
# error in the default "D/TAG: text" form, and it must play every stream.
execute_process(COMMAND ${EMULATOR} ${EXAMPLE} RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(r)
  message(FATAL_ERROR "example host failed (${r}):\n${out}\n${err}")
endif()
if(NOT err MATCHES "D/ZUVuvovo: \\[VISTUNE\\] \\[PQCust\\] libvistune_cust_base.so (OK|absent), libvistune_cust.so (OK|absent)\n")
  message(FATAL_ERROR "no load line on standard error:\n${err}")
endif()
foreach(title "HDR10" "HLG" "HDR Vivid" "DRE display" "display dynamic range" "camera dynamic range")
  if(NOT out MATCHES "${title} \\(")
    message(FATAL_ERROR "stream '${title}' not played:\n${out}")
  endif()
endforeach()
