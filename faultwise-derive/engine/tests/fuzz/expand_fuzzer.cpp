// libFuzzer target: arbitrary source text is lexed and, when it lexes,
// handed to the derive whole, as the compiler would hand an item. Any crash,
// sanitizer report or exception here would be a compiler crash for a user.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "derive/lib.h"
#include "tokens/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  fw::SourceMap map;
  fw::LexResult lexed = fw::lex(source, map);
  if (!lexed.ok()) return 0;
  fw::TokenStream out = fw::derive_error(*lexed.buffer);
  (void)fw::to_text(out);
  return 0;
}
