# The tutor's route through the real service: staying on topic, corrections, no repeats, limits.
add_executable(tst_devserver_tutor ${CMAKE_CURRENT_LIST_DIR}/tst_devserver_tutor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devserver_process.cpp)
target_link_libraries(tst_devserver_tutor PRIVATE orvi_devserver_core Qt6::Test)
target_compile_definitions(tst_devserver_tutor PRIVATE ORVI_DEVSERVER_BIN="$<TARGET_FILE:orvi-devserver>")
set_target_properties(tst_devserver_tutor PROPERTIES AUTOMOC ON)
add_dependencies(tst_devserver_tutor orvi-devserver)
add_test(NAME devserver_tutor COMMAND tst_devserver_tutor)
