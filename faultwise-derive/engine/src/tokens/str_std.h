// The engine's strings beside the standard ones, for the lexer, the tools
// and the tests, which use std strings: printing, and the conversions that
// `Str` and `String` leave out (a std string converts to `Str` and
// `String`, and a `String` to a std string, without this header).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "tokens/str.h"

namespace fw {

inline std::ostream& operator<<(std::ostream& os, Str s) {
  return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}

inline std::string std_string(Str s) { return std::string(s.data(), s.size()); }
inline std::string_view std_view(Str s) { return std::string_view(s.data(), s.size()); }

}  // namespace fw
