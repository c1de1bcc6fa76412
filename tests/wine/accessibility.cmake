# The UI Automation provider under Wine (labels wine and a11y): Wine's client side walks the
# tree from the window; the patterns are called on the providers in-process.
if(TARGET veltrin_accessibility)
  veltrin_wine_test(test_uia_win32 SOURCES test_uia_win32.cpp
                    LIBRARIES veltrin::accessibility ole32 oleaut32 user32)
  target_include_directories(test_uia_win32 PRIVATE ${PROJECT_SOURCE_DIR}/src/accessibility)
  set_tests_properties(test_uia_win32 PROPERTIES LABELS "wine;a11y")
endif()
