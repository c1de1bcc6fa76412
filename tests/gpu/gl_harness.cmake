# The headless EGL context shared by the GPU tests, benchmarks and screenshot programs.
if(NOT TARGET veltrin_gl_harness)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
  add_library(veltrin_gl_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/gl_harness.cpp
              ${CMAKE_CURRENT_LIST_DIR}/gl_framebuffer.cpp)
  target_include_directories(veltrin_gl_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(veltrin_gl_harness PUBLIC OpenGL::OpenGL OpenGL::EGL
                        PRIVATE veltrin_warnings)
endif()
