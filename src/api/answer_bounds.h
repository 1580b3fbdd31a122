#pragma once

#include <cstddef>

namespace orvi {

// The most an answer of the service may hold; past these it reads as bad_response. The service's
// own answers are far smaller (an essay of 20,000 characters, a test of 500 questions), while a
// view laying out a megabyte of text or ten thousand cards would hold hundreds of megabytes.
inline constexpr std::size_t kMaxAnswerText = 64 * 1024; // bytes of one text or key
inline constexpr std::size_t kMaxAnswerList = 2000;      // elements of one list
// A whole answer past this is refused before it is parsed: its tree takes several times its size.
inline constexpr std::size_t kMaxAnswerBytes = 8 * 1024 * 1024;

} // namespace orvi
