# Mock exams: the papers, the scales and the two practice pages are compiled into the binary.
set(orvi_exam_files
  ${CMAKE_CURRENT_SOURCE_DIR}/data/exam_papers.json
  ${CMAKE_CURRENT_SOURCE_DIR}/data/exam_scales.json
  ${CMAKE_CURRENT_SOURCE_DIR}/data/web/aptis-game.html
  ${CMAKE_CURRENT_SOURCE_DIR}/data/web/aptis-ws.html)
target_sources(orvi_devserver_core PRIVATE exams_data.cpp)
set_source_files_properties(exams_data.cpp PROPERTIES
  COMPILE_DEFINITIONS "ORVI_EXAM_PAPERS=\"${CMAKE_CURRENT_SOURCE_DIR}/data/exam_papers.json\";ORVI_EXAM_SCALES=\"${CMAKE_CURRENT_SOURCE_DIR}/data/exam_scales.json\";ORVI_APTIS_GAME=\"${CMAKE_CURRENT_SOURCE_DIR}/data/web/aptis-game.html\";ORVI_APTIS_WS=\"${CMAKE_CURRENT_SOURCE_DIR}/data/web/aptis-ws.html\""
  OBJECT_DEPENDS "${orvi_exam_files}")
# The rubric for written and spoken answers.
target_sources(orvi_devserver_core PRIVATE rubric.h rubric.cpp)
