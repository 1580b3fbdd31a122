// The English-Vietnamese glossary, linked in as bytes so the binary needs no data files.
#include <cstddef>
#include <string_view>

#ifndef ORVI_GLOSSARY_TSV
#error "ORVI_GLOSSARY_TSV must name data/glossary.tsv"
#endif

asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".globl orvi_glossary_tsv_begin\n"
    ".hidden orvi_glossary_tsv_begin\n"
    "orvi_glossary_tsv_begin:\n"
    ".incbin \"" ORVI_GLOSSARY_TSV "\"\n"
    ".globl orvi_glossary_tsv_end\n"
    ".hidden orvi_glossary_tsv_end\n"
    "orvi_glossary_tsv_end:\n"
    ".byte 0\n"
    ".popsection\n");

extern "C" const char orvi_glossary_tsv_begin[];
extern "C" const char orvi_glossary_tsv_end[];

namespace orvi::devserver {

std::string_view embeddedGlossaryTsv() {
    return {orvi_glossary_tsv_begin,
            static_cast<std::size_t>(orvi_glossary_tsv_end - orvi_glossary_tsv_begin)};
}

} // namespace orvi::devserver
