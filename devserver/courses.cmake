# The demo courses are compiled in.
target_sources(orvi_devserver_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/courses_data.h ${CMAKE_CURRENT_LIST_DIR}/courses_data.cpp)
