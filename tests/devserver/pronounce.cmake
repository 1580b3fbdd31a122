# Pronunciation scoring: the sound comparison on its own, and the route through the real service.
add_executable(tst_devserver_pronounce ${CMAKE_CURRENT_LIST_DIR}/tst_devserver_pronounce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devserver_process.cpp)
target_link_libraries(tst_devserver_pronounce PRIVATE orvi_devserver_core Qt6::Test)
target_compile_definitions(tst_devserver_pronounce PRIVATE ORVI_DEVSERVER_BIN="$<TARGET_FILE:orvi-devserver>")
set_target_properties(tst_devserver_pronounce PROPERTIES AUTOMOC ON)
add_dependencies(tst_devserver_pronounce orvi-devserver)
add_test(NAME devserver_pronounce COMMAND tst_devserver_pronounce)
