# Speaking practice and the tutor end to end: the real window under Xvfb, the development service,
# and a private PulseAudio with a pipe source as the microphone (tests/support/pulse_session.sh).
if(UNIX AND NOT APPLE)
  foreach(name e2e_speak e2e_tutor)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/app/${name}.sh $<TARGET_FILE_DIR:orvi>)
    # The limit is there for a hang: on a loaded 2-core machine one run took over two minutes.
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "ORVI_E2E_SHOTS=${CMAKE_BINARY_DIR}/shots")
  endforeach()
endif()
