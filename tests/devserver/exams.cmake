# Mock exams: the scales at their boundaries, the rubric, the data's checks, and the routes,
# clips and practice pages through the real service.
add_executable(tst_devserver_exams tst_devserver_exams.cpp devserver_process.cpp)
target_link_libraries(tst_devserver_exams PRIVATE orvi_devserver_core Qt6::Test)
target_compile_definitions(tst_devserver_exams PRIVATE ORVI_DEVSERVER_BIN="$<TARGET_FILE:orvi-devserver>")
set_target_properties(tst_devserver_exams PROPERTIES AUTOMOC ON)
add_dependencies(tst_devserver_exams orvi-devserver)
add_test(NAME devserver_exams COMMAND tst_devserver_exams)
