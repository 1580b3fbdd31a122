# Courses: the catalogue in the class tab, a course's page, its lessons and the certificate.
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg)
target_sources(orvi_screens PRIVATE
  course/course_text.h course/course_text.cpp
  course/course_json.h course/course_json.cpp
  course/link_opener.h course/link_opener.cpp course/link_opener_fake.h
  course/courses_view_state.h course/courses_view_state.cpp
  course/course_detail_state.h course/course_detail_state.cpp
  course/course_lesson_state.h course/course_lesson_state.cpp
  course/certificate_state.h course/certificate_state.cpp)
qt_target_qml_sources(orvi_screens QML_FILES
  course/CoursesView.qml course/CourseCard.qml course/CourseDetailPage.qml course/CourseChapterCard.qml
  course/CertificatePage.qml course/CourseLessonPage.qml)
target_include_directories(orvi_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/course)
# The certificate's save dialog, and its PDF drawn with the icons' vectors.
target_link_libraries(orvi_screens PRIVATE Qt6::Widgets Qt6::Svg)
