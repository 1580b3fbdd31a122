# Where a cold build spends its time, and what cuts it (docs/testing.md has the figures).
# qmlcachegen writes one C++ file per QML file, and most of the time of compiling one goes into the
# QML engine's private headers it includes; so a module's files are compiled eight at a time in
# one unit. Precompiled headers were measured and left out: with g++ 12 a header of Qt's common
# classes precompiles to about 190 MB, and loading it took longer than parsing the headers.
# Included at the end of the top-level CMakeLists.txt, once every target exists.

option(ORVI_QML_NATIVE "Compile QML bindings and functions to C++ (off: bytecode only)" ON)

# A QML module's generated caches: bytecode only when native code is off (the sanitizer build,
# whose tests exercise our C++, not the QML compiler's), compiled in groups of a few files.
function(orvi_qml_caches target)
  if(NOT TARGET ${target})
    return()
  endif()
  if(NOT ORVI_QML_NATIVE)
    set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
  endif()
  get_target_property(sources ${target} SOURCES)
  set(count 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "/\\.rcc/qmlcache/.*_(qml|js|mjs)\\.cpp$")
      # Eight a unit: the headers cost most of a file, and a few units keep two cores busy.
      math(EXPR group "${count} / 8")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP qml_${group})
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()

foreach(module orvi_ui orvi_screens orvi_app)
  orvi_qml_caches(${module})
endforeach()
