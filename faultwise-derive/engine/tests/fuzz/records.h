// Source text as the records the bridge hands the C entry, and the checks the
// bridge makes on the records that come back, for the programs that drive the
// engine through `faultwise_engine_v2_derive` without a compiler: the fuzzer
// and the thread driver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi.h"

namespace fw::testing {

struct Records {
  std::vector<fw_token> tokens;
  std::string text;
  std::uint32_t span_count = 1;  // ids 0 .. span_count-1 are valid
  bool utf8 = true;              // every token's text is UTF-8, as from the compiler
};

// Lexes `source` into records; false when it does not lex. Source text cannot
// write a group without delimiters, which is how a `macro_rules!` fragment
// (`$t:ty`, `$e:expr`) reaches a derive, so `$` directly followed by a
// parenthesised group stands for one: the `$` is dropped and the group's
// records carry FW_NONE.
bool lex_records(std::string_view source, Records& out);

// What the output of one call is checked against.
struct Expect {
  std::uint64_t span_count = 1;  // span ids the input handed out: 0 .. span_count-1
  bool token_text = true;        // the input's token texts were well-formed
  bool utf8 = true;              // ... and UTF-8
};

// Whether the engine's output would rebuild in the bridge: known kinds,
// balanced groups of one delimiter, text inside the buffer, span ids the
// input handed out; with `token_text`, also punctuation that `Punct::new`
// takes, identifiers that `Ident::new` takes and literals that lex; with
// `utf8`, text that is UTF-8. An empty string when it would, else the fault.
std::string check_output(const fw_output& out, const Expect& expect);

// The output's records and text as bytes, for comparing two expansions.
std::string output_bytes(const fw_output& out);

}  // namespace fw::testing
