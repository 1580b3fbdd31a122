// The tutor's reply bank, linked in as bytes like the exercise bank.
#include <cstddef>
#include <string_view>

#ifndef ORVI_TUTOR_JSON
#error "ORVI_TUTOR_JSON must name data/tutor_replies.json"
#endif

// The file's bytes go into read-only data between two hidden symbols. A zero byte after the end
// symbol terminates the text without counting in its length.
asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".globl orvi_tutor_json_begin\n"
    ".hidden orvi_tutor_json_begin\n"
    "orvi_tutor_json_begin:\n"
    ".incbin \"" ORVI_TUTOR_JSON "\"\n"
    ".globl orvi_tutor_json_end\n"
    ".hidden orvi_tutor_json_end\n"
    "orvi_tutor_json_end:\n"
    ".byte 0\n"
    ".popsection\n");

extern "C" const char orvi_tutor_json_begin[];
extern "C" const char orvi_tutor_json_end[];

namespace orvi::devserver {

std::string_view embeddedTutorJson() {
    // The length is the distance between the symbols.
    return {orvi_tutor_json_begin, static_cast<std::size_t>(orvi_tutor_json_end - orvi_tutor_json_begin)};
}

} // namespace orvi::devserver
