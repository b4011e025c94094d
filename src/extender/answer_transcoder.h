// Turns the extenders' ASCII answer lines into pseudo control frames, so that everything
// downstream of the frame extractor handles frames only.
#pragma once

#include <cstdint>
#include <string_view>

namespace AnswerTranscoder {

// The keyword table of the line protocol; only the first SearchedKeywordCount entries are
// recognised in answers, in table order.
inline constexpr int KeywordCount = 26;
inline constexpr int SearchedKeywordCount = 22;
std::string_view keyword(int index);

// The longest pseudo-frame the transcoder builds (SYSTEM-INFO from TX: 34 payload bytes).
inline constexpr int MaxPseudoFrameLength = 64;

// Index (0..21) of the first keyword that begins at offset 7 of the buffer, or -1.
int matchKeyword(const char *buffer, int length);

// Converts one whole answer line (from its 'G' or 'S' up to and including its carriage return)
// whose keyword is keywordIndex. Writes the pseudo-frame to out and returns its length, or
// returns 0 when the line yields no frame (unknown value, keyword without a rule, too small out).
int transcode(const char *line, int lineLength, int keywordIndex, uint8_t *out, int capacity);

} // namespace AnswerTranscoder
