# The speaking practice: a wordbook word, its sample, listening through the application's
# recogniser and the service's score.
target_sources(orvi_screens PRIVATE
  speak/speak_json.h speak/speak_json.cpp
  speak/word_draw.h speak/word_draw.cpp
  speak/speak_screen_state.h speak/speak_screen_state.cpp)
target_include_directories(orvi_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/speak)
target_link_libraries(orvi_screens PUBLIC orvi_platform orvi_pronounce orvi_ui)
