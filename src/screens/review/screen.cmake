# The review: today's due cards as flash cards, their grades, the ring and the confetti.
target_sources(orvi_screens PRIVATE
  review/review_json.h review/review_json.cpp
  review/review_screen_state.h review/review_screen_state.cpp)
qt_target_qml_sources(orvi_screens QML_FILES review/FlipCard.qml review/ReviewCard.qml)
target_include_directories(orvi_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/review)
