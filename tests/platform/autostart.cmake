# Starting at login: the XDG autostart entry (its Windows side runs under Wine with the readers).
qt_add_executable(tst_autostart tst_autostart.cpp)
target_link_libraries(tst_autostart PRIVATE orvi_platform Qt6::Test)
add_test(NAME tst_autostart COMMAND tst_autostart)
orvi_sanitize_test(tst_autostart)
