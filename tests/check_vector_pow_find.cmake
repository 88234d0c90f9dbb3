# A Linux cross build must not take the build machine's vector maths
# library (in /usr/local after a build from source, or in a prefix named by
# CMAKE_PREFIX_PATH for the build machine's own builds). Configure the
# AArch64 cross build with such a prefix holding sleef and check that
# neither the header nor the library found lies under it.
file(REMOVE_RECURSE ${WORK_DIR})
set(host ${WORK_DIR}/host)
file(MAKE_DIRECTORY ${host}/lib ${host}/include)
file(WRITE ${host}/lib/libsleef.so "")
file(WRITE ${host}/include/sleef.h "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "CMAKE_PREFIX_PATH=${host}"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    --toolchain ${SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake -DVISTUNE_VECTOR_POW=AUTO
    -DVISTUNE_BUILD_TESTS=OFF -DVISTUNE_BUILD_BENCH=OFF -DVISTUNE_BUILD_EXAMPLES=OFF
  RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "cross configure failed:\n${out}")
endif()
load_cache(${WORK_DIR}/build READ_WITH_PREFIX got_ VISTUNE_SLEEF_INCLUDE_DIR VISTUNE_SLEEF_LIBRARY)
foreach(v VISTUNE_SLEEF_INCLUDE_DIR VISTUNE_SLEEF_LIBRARY)
  string(FIND "${got_${v}}" "${host}" at)
  if(at EQUAL 0)
    message(FATAL_ERROR "${v} is the build machine's: ${got_${v}}")
  endif()
  message(STATUS "${v}: ${got_${v}}")
endforeach()
