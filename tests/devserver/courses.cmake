# Courses through the real service with its demo catalogue.
add_executable(tst_devserver_courses ${CMAKE_CURRENT_LIST_DIR}/tst_devserver_courses.cpp ${CMAKE_CURRENT_LIST_DIR}/devserver_process.cpp)
target_link_libraries(tst_devserver_courses PRIVATE Qt6::Core Qt6::Test PkgConfig::HTTPLIB nlohmann_json::nlohmann_json)
target_compile_definitions(tst_devserver_courses PRIVATE ORVI_DEVSERVER_BIN="$<TARGET_FILE:orvi-devserver>")
set_target_properties(tst_devserver_courses PROPERTIES AUTOMOC ON)
add_dependencies(tst_devserver_courses orvi-devserver)
add_test(NAME devserver_courses COMMAND tst_devserver_courses)
