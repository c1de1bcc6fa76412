# Installs the already built toolkit into a scratch prefix, then configures, builds and runs a small
# consumer through find_package(VeltrinUI) and through pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/app -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/app)
run(${WORK_DIR}/app/consumer)
if(HAS_GPU)
  run(${WORK_DIR}/app/consumer_gpu)
endif()

# The examples folder copied out of the tree builds on its own against the installed package,
# and its programs print what they printed inside the tree.
file(MAKE_DIRECTORY ${WORK_DIR}/examples-copy)
file(GLOB example_files ${SOURCE_DIR}/examples/*)
file(COPY ${example_files} DESTINATION ${WORK_DIR}/examples-copy)
run(${CMAKE_COMMAND} -S ${WORK_DIR}/examples-copy -B ${WORK_DIR}/examples-build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/examples-build)
foreach(example settings_retained settings_immediate)
  execute_process(COMMAND ${WORK_DIR}/examples-build/${example}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "name=Ada dark=on volume=100 quality=High saves=1")
    message(FATAL_ERROR "copied example ${example} failed (${rc}):\n${out}\n${err}")
  endif()
endforeach()
run(${WORK_DIR}/examples-build/hello_widgets)

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "${pc_dirs}")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs veltrin-ui
                  OUTPUT_VARIABLE flags RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know veltrin-ui")
  endif()
  # The package states its minimum standard instead of forcing one on the program.
  if(flags MATCHES "-std=")
    message(FATAL_ERROR "veltrin-ui.pc forces a language standard: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(c++ -std=c++20 ${SOURCE_DIR}/tests/consumer/main.cpp -o ${WORK_DIR}/consumer-pc ${flags})
  run(${WORK_DIR}/consumer-pc)

  if(HAS_GPU)
    execute_process(COMMAND ${PKG_CONFIG} --cflags --libs veltrin-gpu
                    OUTPUT_VARIABLE flags RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "pkg-config does not know veltrin-gpu")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(c++ -std=c++20 ${SOURCE_DIR}/tests/consumer/main_gpu.cpp -o ${WORK_DIR}/consumer-gpu-pc ${flags})
    run(${WORK_DIR}/consumer-gpu-pc)
  endif()
endif()
