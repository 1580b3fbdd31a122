// The exercise bank, linked in as bytes like the glossary.
#include <cstddef>
#include <string_view>

#ifndef ORVI_EXERCISES_JSON
#error "ORVI_EXERCISES_JSON must name data/exercises.json"
#endif

// The .incbin places the bytes of the file named by ORVI_EXERCISES_JSON in read-only data between
// two hidden labels; the zero byte after the end label ends the text without counting toward its
// length.
asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".globl orvi_exercises_json_begin\n"
    ".hidden orvi_exercises_json_begin\n"
    "orvi_exercises_json_begin:\n"
    ".incbin \"" ORVI_EXERCISES_JSON "\"\n"
    ".globl orvi_exercises_json_end\n"
    ".hidden orvi_exercises_json_end\n"
    "orvi_exercises_json_end:\n"
    ".byte 0\n"
    ".popsection\n");

extern "C" const char orvi_exercises_json_begin[];
extern "C" const char orvi_exercises_json_end[];

namespace orvi::devserver {

// The length is the distance between the two labels, so the view leaves out that trailing zero
// byte; the bytes are static, so the view stays valid for the whole run.
std::string_view embeddedExercisesJson() {
    return {orvi_exercises_json_begin,
            static_cast<std::size_t>(orvi_exercises_json_end - orvi_exercises_json_begin)};
}

} // namespace orvi::devserver
