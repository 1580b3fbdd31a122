# The add-word sheet's content: a typed word translated and saved, or a picture read by OCR.
target_sources(orvi_screens PRIVATE add/add_screen_state.h add/add_screen_state.cpp)
qt_target_qml_sources(orvi_screens QML_FILES add/AddScreen.qml)
target_include_directories(orvi_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/add)
# Its icons, beside the shared set.
set(orvi_add_icon_dir ${CMAKE_SOURCE_DIR}/assets/node_modules/@material-design-icons/svg/filled)
qt_add_resources(orvi_screens "orvi_add_icons" PREFIX /icons BASE ${orvi_add_icon_dir}
  FILES ${orvi_add_icon_dir}/add_circle.svg ${orvi_add_icon_dir}/photo_camera.svg)
