# The tutor (POST /ai/tutor) and its reply bank, compiled into the binary.
set(ORVI_TUTOR_JSON ${CMAKE_CURRENT_SOURCE_DIR}/data/tutor_replies.json)
target_sources(orvi_devserver_core PRIVATE tutor_data.cpp)
set_source_files_properties(tutor_data.cpp PROPERTIES
  COMPILE_DEFINITIONS "ORVI_TUTOR_JSON=\"${ORVI_TUTOR_JSON}\""
  OBJECT_DEPENDS ${ORVI_TUTOR_JSON})
