# The settings tab: engine and own key, the learner's profile, the desktop actions with their hot
# keys, the speaking board, and sign-out.
target_sources(orvi_screens PRIVATE
  settings/settings_json.h settings/settings_json.cpp
  settings/settings_screen_state.h settings/settings_screen_state.cpp)
qt_target_qml_sources(orvi_screens QML_FILES
  settings/SettingsSection.qml settings/KeyCap.qml settings/StatusLine.qml)
target_include_directories(orvi_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/settings)
