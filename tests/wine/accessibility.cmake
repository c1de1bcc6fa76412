# The UI Automation provider under Wine (labels wine and a11y): Wine's client side walks the
# tree from the window; the patterns are called on the providers in-process.
if(TARGET veltrin_accessibility)
  veltrin_wine_test(test_uia_win32 SOURCES test_uia_win32.cpp
                    LIBRARIES veltrin::accessibility ole32 oleaut32 user32)
  target_include_directories(test_uia_win32 PRIVATE ${PROJECT_SOURCE_DIR}/src/accessibility)
  set_tests_properties(test_uia_win32 PROPERTIES LABELS "wine;a11y")
endif()

# A screen reader's view of the running gallery from a process of its own: the gallery's window
# test (examples/CMakeLists.txt) runs this client while the window is open.
if(TARGET veltrin_accessibility)
  add_executable(uia_gallery_client uia_gallery_client.cpp)
  target_include_directories(uia_gallery_client PRIVATE ${PROJECT_SOURCE_DIR}/src/accessibility)
  target_link_libraries(uia_gallery_client PRIVATE ole32 oleaut32 user32 veltrin_warnings)
endif()
