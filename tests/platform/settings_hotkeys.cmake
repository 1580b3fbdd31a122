# Hot keys the learner changes: the service's rules and its kept choice.
qt_add_executable(tst_hot_key_change tst_hot_key_change.cpp desktop_fakes.h)
target_link_libraries(tst_hot_key_change PRIVATE orvi_test_support orvi_platform Qt6::Test)
add_test(NAME tst_hot_key_change COMMAND tst_hot_key_change)
set_tests_properties(tst_hot_key_change PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

