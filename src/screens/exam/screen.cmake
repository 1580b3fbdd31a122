# The mock-exam tab: papers by exam type, one attempt on one page, its scores, and the links to
# the web site's practice pages.
target_sources(orvi_screens PRIVATE
  exam/exam_json.h exam/exam_json.cpp
  exam/exam_paper_model.h exam/exam_paper_model.cpp
  exam/browser_launcher.h exam/browser_launcher.cpp exam/browser_launcher_fake.h
  exam/web_base.h exam/web_base.cpp
  exam/readable_color.h exam/readable_color.cpp
  exam/exam_clip_player.h exam/exam_clip_player.cpp
  exam/exam_review.h exam/exam_review.cpp
  exam/exam_screen_state.h exam/exam_screen_state.cpp)
qt_target_qml_sources(orvi_screens QML_FILES
  exam/ExamListView.qml exam/ExamTakingView.qml exam/ExamResultView.qml exam/ExamLinkCard.qml
  exam/ExamPaperCard.qml exam/ExamPaperRow.qml exam/ExamAudioButton.qml exam/ExamReviewList.qml)
target_include_directories(orvi_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/exam)
set_source_files_properties(exam/web_base.cpp PROPERTIES
  COMPILE_DEFINITIONS "ORVI_DEFAULT_WEB_BASE=\"${ORVI_WEB_BASE}\"")
