# The writing checker's parser: Debian's link grammar library with its English dictionary
# (scripts/packages/grammar.txt).
pkg_check_modules(LINKGRAMMAR REQUIRED IMPORTED_TARGET link-grammar)
target_sources(orvi_devserver_core PRIVATE grammar_parse.h grammar_parse.cpp)
target_link_libraries(orvi_devserver_core PUBLIC PkgConfig::LINKGRAMMAR)
# The learner sentences written apart from the rules, for orvi-grammar-eval.
target_compile_definitions(orvi-grammar-eval PRIVATE
  ORVI_GRAMMAR_LEARNER="${CMAKE_CURRENT_SOURCE_DIR}/data/grammar_learner.tsv")
