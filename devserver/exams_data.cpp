// The mock-exam papers, their scales and the two practice pages, linked in as bytes like the
// glossary, so that the service needs no install step.
#include "exams.h"

#include <cstddef>

#if !defined(ORVI_EXAM_PAPERS) || !defined(ORVI_EXAM_SCALES) || !defined(ORVI_APTIS_GAME) ||                 \
    !defined(ORVI_APTIS_WS)
#error "the exam data files must be named"
#endif

// Emits an assembler block that places the file's bytes in .rodata at 16-byte alignment between a
// begin and an end label, global for the linker but hidden outside this module, and declares both
// labels here as C arrays. .incbin reads the file when this unit is assembled, so a wrong path
// fails the build rather than the running service. A zero byte follows the end label, so each blob
// is also NUL-terminated without that byte being counted.
#define ORVI_EMBED(name, file)                                                                               \
    asm(".pushsection .rodata\n"                                                                             \
        ".balign 16\n"                                                                                       \
        ".globl " #name "_begin\n"                                                                           \
        ".hidden " #name "_begin\n" #name "_begin:\n"                                                        \
        ".incbin \"" file "\"\n"                                                                             \
        ".globl " #name "_end\n"                                                                             \
        ".hidden " #name "_end\n" #name "_end:\n"                                                            \
        ".byte 0\n"                                                                                          \
        ".popsection\n");                                                                                    \
    extern "C" const char name##_begin[];                                                                    \
    extern "C" const char name##_end[];

// The paths come from the ORVI_* definitions checked above; each line defines one <name>_begin and
// <name>_end pair.
ORVI_EMBED(orvi_exam_papers, ORVI_EXAM_PAPERS)
ORVI_EMBED(orvi_exam_scales, ORVI_EXAM_SCALES)
ORVI_EMBED(orvi_aptis_game, ORVI_APTIS_GAME)
ORVI_EMBED(orvi_aptis_ws, ORVI_APTIS_WS)

namespace orvi::devserver {

// The length is end minus begin, so the trailing zero byte lies outside the view; the bytes live
// as long as the program, so these views stay valid for every caller.
std::string_view embeddedExamPapersJson() {
    return {orvi_exam_papers_begin, static_cast<std::size_t>(orvi_exam_papers_end - orvi_exam_papers_begin)};
}
std::string_view embeddedExamScalesJson() {
    return {orvi_exam_scales_begin, static_cast<std::size_t>(orvi_exam_scales_end - orvi_exam_scales_begin)};
}
std::string_view embeddedAptisGamePage() {
    return {orvi_aptis_game_begin, static_cast<std::size_t>(orvi_aptis_game_end - orvi_aptis_game_begin)};
}
std::string_view embeddedAptisWritingSpeakingPage() {
    return {orvi_aptis_ws_begin, static_cast<std::size_t>(orvi_aptis_ws_end - orvi_aptis_ws_begin)};
}

} // namespace orvi::devserver
