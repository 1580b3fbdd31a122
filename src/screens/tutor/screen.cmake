# The tutor chat: its messages, the voice loop and the screen's own speech engine.
target_sources(orvi_screens PRIVATE
  tutor/tutor_message_model.h tutor/tutor_message_model.cpp
  tutor/tutor_speech.h tutor/tutor_speech.cpp
  tutor/tutor_screen_state.h tutor/tutor_screen_state.cpp
  tutor/bubble_shape.h tutor/bubble_shape.cpp)
qt_target_qml_sources(orvi_screens QML_FILES tutor/TutorBubble.qml)
target_include_directories(orvi_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tutor)
target_link_libraries(orvi_screens PUBLIC orvi_platform)
