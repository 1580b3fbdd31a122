# Hot keys the learner changes: the service's rules and its kept choice.
qt_add_executable(tst_hot_key_change tst_hot_key_change.cpp desktop_fakes.h)
target_link_libraries(tst_hot_key_change PRIVATE orvi_test_support orvi_platform Qt6::Test)
add_test(NAME tst_hot_key_change COMMAND tst_hot_key_change)
set_tests_properties(tst_hot_key_change PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
orvi_sanitize_test(tst_hot_key_change)


# Changing a hot key in the settings tab, end to end on X11 against the development service.
if(UNIX AND NOT APPLE)
  add_test(NAME e2e_settings_hotkeys
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_settings_hotkeys.sh $<TARGET_FILE_DIR:orvi>)
  set_tests_properties(e2e_settings_hotkeys PROPERTIES TIMEOUT 120
    ENVIRONMENT "ORVI_E2E_SHOTS=${CMAKE_BINARY_DIR}/shots")
endif()
