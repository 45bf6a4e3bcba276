// The C boundary: records in, records out, and every bad input from the
// bridge reported as a status rather than a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/abi.h"

namespace {

struct Input {
  std::vector<fw_token> tokens;
  std::string text;

  Input& add(uint8_t kind, uint8_t detail, std::string_view s, uint32_t span) {
    fw_token t{};
    t.kind = kind;
    t.detail = detail;
    t.text_start = static_cast<uint32_t>(text.size());
    t.text_len = static_cast<uint32_t>(s.size());
    t.span_loc = t.span_ctx = t.span_open = t.span_close = span;
    text += s;
    tokens.push_back(t);
    return *this;
  }
};

constexpr fw_options kProvide{FW_OPTION_PROVIDE};

std::string output_text(const fw_output& out) {
  std::string s;
  for (size_t i = 0; i < out.token_count; ++i) {
    const fw_token& t = out.tokens[i];
    if (!s.empty()) s += ' ';
    s += std::to_string(t.kind) + ":" + std::string(out.text + t.text_start, t.text_len);
  }
  return s;
}

TEST(Abi, UnionComesBackAsErrorAndImpls) {
  Input in;
  in.add(FW_IDENT, 0, "union", 1).add(FW_IDENT, 0, "U", 2);
  in.add(FW_OPEN, FW_BRACE, "", 3).add(FW_IDENT, 0, "a", 4).add(FW_PUNCT, 0, ":", 5);
  in.add(FW_IDENT, 0, "u8", 6).add(FW_CLOSE, FW_BRACE, "", 3);
  fw_output out;
  ASSERT_EQ(faultwise_engine_v2_expand(in.tokens.data(), in.tokens.size(), in.text.data(),
                                       in.text.size(), kProvide, &out),
            FW_STATUS_OK);
  std::string text = output_text(out);
  // `:: core :: compile_error ! { "message" }`: the message travels as a value.
  EXPECT_EQ(text.rfind("3:: 3:: 2:core 3:: 3:: 2:compile_error 3:! 0: 5:union as errors are not supported 1:", 0),
            0u)
      << text;
  EXPECT_EQ(out.tokens[0].span_loc, 1u);  // the report starts at `union`
  EXPECT_EQ(out.message, nullptr);
  faultwise_engine_v2_free(&out);
  EXPECT_EQ(out.tokens, nullptr);
}

TEST(Abi, MalformedRecordsAreAnInternalErrorNotACrash) {
  Input unbalanced;
  unbalanced.add(FW_CLOSE, FW_BRACE, "", 1);
  Input out_of_range;
  out_of_range.add(FW_IDENT, 0, "S", 1);
  out_of_range.tokens[0].text_len = 1000;
  Input bad_kind;
  bad_kind.add(99, 0, "x", 1);
  for (Input* in : {&unbalanced, &out_of_range, &bad_kind}) {
    fw_output out;
    EXPECT_EQ(faultwise_engine_v2_expand(in->tokens.data(), in->tokens.size(), in->text.data(),
                                         in->text.size(), kProvide, &out),
              FW_STATUS_INTERNAL_ERROR);
    ASSERT_NE(out.message, nullptr);
    EXPECT_EQ(std::string(out.message).rfind("malformed input from the bridge", 0), 0u) << out.message;
    EXPECT_EQ(out.token_count, 0u);
    faultwise_engine_v2_free(&out);
  }
}

// `struct S { b: Backtrace }`: the flag decides between a `provide` method
// and the `ReadBacktrace` impl; a bit the engine does not know is refused.
TEST(Abi, OptionsReachTheGenerators) {
  Input in;
  in.add(FW_IDENT, 0, "struct", 1).add(FW_IDENT, 0, "S", 2).add(FW_OPEN, FW_BRACE, "", 3);
  in.add(FW_IDENT, 0, "b", 4).add(FW_PUNCT, 0, ":", 5).add(FW_IDENT, 0, "Backtrace", 6);
  in.add(FW_CLOSE, FW_BRACE, "", 3);
  struct Case {
    uint32_t flags;
    int status;
    const char* present;
    const char* absent;
  };
  for (const Case& c : {Case{FW_OPTION_PROVIDE, FW_STATUS_OK, "2:provide", "2:ReadBacktrace"},
                        Case{0, FW_STATUS_OK, "2:ReadBacktrace", "2:provide"},
                        Case{2, FW_STATUS_INTERNAL_ERROR, "", "2:"}}) {
    fw_output out;
    ASSERT_EQ(faultwise_engine_v2_expand(in.tokens.data(), in.tokens.size(), in.text.data(),
                                         in.text.size(), fw_options{c.flags}, &out),
              c.status);
    std::string text = output_text(out);
    EXPECT_NE(text.find(c.present), std::string::npos) << c.flags << ": " << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << c.flags << ": " << text;
    if (c.status != FW_STATUS_OK) {
      EXPECT_STREQ(out.message, "unknown option flags from the bridge");
    }
    faultwise_engine_v2_free(&out);
  }
}

TEST(Abi, EmptyInputIsAParseError) {
  fw_output out;
  ASSERT_EQ(faultwise_engine_v2_expand(nullptr, 0, nullptr, 0, kProvide, &out), FW_STATUS_OK);
  EXPECT_NE(output_text(out).find("compile_error"), std::string::npos);
  EXPECT_EQ(out.tokens[0].span_loc, 0u);  // at the call site
  faultwise_engine_v2_free(&out);
}

}  // namespace
