// The parser's report texts, each written once: the parser and the derive
// give them, the tests compare against them. The derive's own texts are in
// derive/messages.h.
#pragma once

namespace fw::messages {

// Put before a report made at the end of a group or of the input.
inline constexpr const char* kEndOfInput = "unexpected end of input, ";
inline constexpr const char* kUnexpectedToken = "unexpected token";
inline constexpr const char* kNestingTooDeep = "nesting too deep";

}  // namespace fw::messages
