// libFuzzer target: the whole derive through its C entry, as the bridge
// calls it. Source text is lexed and turned into the bridge's records (`$(`
// marks a group without delimiters, see records.h); the output must be
// records the bridge can rebuild. Any crash, sanitizer report, internal
// error or malformed output here would be a compiler crash for a user.
//
// An input starting with kRawRecords is not source text: the bytes after it
// are handed over as records and text unchecked, so the boundary's own
// refusals of malformed records are fuzzed too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi.h"
#include "fuzz/records.h"

namespace {

constexpr std::string_view kRawRecords("\0rec", 4);

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "expand_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

// Expands, checks and frees, with and without `provide`; `span_count`
// bounds the span ids handed out; `trusted`: the records are well-formed,
// as the bridge writes them; `utf8`: so is every token's text.
void expand_with(const fw_token* tokens, size_t count, const char* text, size_t text_len,
                 std::uint64_t span_count, bool trusted, bool utf8, fw_options options) {
  fw_output out;
  int status = faultwise_engine_v2_derive(tokens, count, text, text_len, options, &out);
  if (status == FW_STATUS_OK) {
    if (out.message) finding("message on success", out.message);
    fw::testing::Expect expect;
    expect.span_count = span_count;
    expect.token_text = trusted;
    expect.utf8 = utf8;
    std::string fault = fw::testing::check_output(out, expect);
    if (!fault.empty()) finding("malformed output", fault);
  } else if (status != FW_STATUS_INTERNAL_ERROR) {
    finding("unknown status", std::to_string(status));
  } else if (!out.message || out.token_count || out.tokens) {
    finding("internal error without its message or with records", "");
  } else if (trusted) {
    finding("internal error", out.message);  // the bridge would panic
  }
  faultwise_engine_v2_free(&out);
  if (out.tokens || out.text || out.message || out.token_count || out.text_len)
    finding("free left the output filled", "");
}

void expand(const fw_token* tokens, size_t count, const char* text, size_t text_len,
            std::uint64_t span_count, bool trusted, bool utf8) {
  for (std::uint32_t flags : {std::uint32_t{FW_OPTION_PROVIDE}, std::uint32_t{0}})
    expand_with(tokens, count, text, text_len, span_count, trusted, utf8, fw_options{flags});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.substr(0, kRawRecords.size()) == kRawRecords) {
    // Records first (as many whole ones as the first byte says), text after.
    input.remove_prefix(kRawRecords.size());
    size_t count = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    input.remove_prefix(input.empty() ? 0 : 1);
    count = std::min(count, input.size() / sizeof(fw_token));
    std::vector<fw_token> tokens(count);
    if (count) std::memcpy(tokens.data(), input.data(), count * sizeof(fw_token));
    input.remove_prefix(count * sizeof(fw_token));
    std::uint64_t span_count = 1;
    for (const fw_token& t : tokens)
      for (std::uint64_t id : {t.span_loc, t.span_open, t.span_close})
        span_count = std::max(span_count, id + 1);
    expand(tokens.data(), count, input.data(), input.size(), span_count, false, false);
    return 0;
  }
  fw::testing::Records records;
  if (!fw::testing::lex_records(input, records)) return 0;
  expand(records.tokens.data(), records.tokens.size(), records.text.data(), records.text.size(),
         records.span_count, true, records.utf8);
  return 0;
}
