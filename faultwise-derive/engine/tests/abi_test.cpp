// The C boundary: records in, records out, and every bad input from the
// bridge reported as a status rather than a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/abi.h"

namespace {

// Token records and the text buffer they index, grown together. Records hold offsets and not
// pointers, so `text` may reallocate while records are added; the raw pointers are taken only at
// the call to the engine, once the input is complete.
struct Input {
  std::vector<fw_token> tokens;
  std::string text;

  // Appends one record and returns the builder, so that calls chain. One number fills all four
  // spans, and callers give an Open and its Close the same one. After "union", adding "U" yields
  // text_start 5 and text_len 1; a delimiter passes "" and gets length 0.
  Input& add(uint8_t kind, uint8_t detail, std::string_view s, uint32_t span) {
    fw_token t{};
    t.kind = kind;
    t.detail = detail;
    // Read before the append below; afterwards the size would be the end of this record's text and
    // not its start.
    t.text_start = static_cast<uint32_t>(text.size());
    t.text_len = static_cast<uint32_t>(s.size());
    t.span_loc = t.span_ctx = t.span_open = t.span_close = span;
    text += s;
    tokens.push_back(t);
    return *this;
  }
};

constexpr fw_options kProvide{FW_OPTION_PROVIDE};

// Joins the records as `kind:text` with spaces, so the expected strings below depend on the
// numeric kinds: `2:core` is an identifier. The text is cut by offset and length, with no
// terminator assumed. With no records the result is empty and `out.text` is not touched.
std::string output_text(const fw_output& out) {
  std::string s;
  for (size_t i = 0; i < out.token_count; ++i) {
    const fw_token& t = out.tokens[i];
    if (!s.empty()) s += ' ';
    s += std::to_string(t.kind) + ":" + std::string(out.text + t.text_start, t.text_len);
  }
  return s;
}

// The input is `union U { a: u8 }`. An item the derive refuses is still FW_STATUS_OK: the report
// travels as tokens, and `message` stays null.
TEST(Abi, UnionComesBackAsErrorAndImpls) {
  Input in;
  in.add(FW_IDENT, 0, "union", 1).add(FW_IDENT, 0, "U", 2);
  in.add(FW_OPEN, FW_BRACE, "", 3).add(FW_IDENT, 0, "a", 4).add(FW_PUNCT, 0, ":", 5);
  in.add(FW_IDENT, 0, "u8", 6).add(FW_CLOSE, FW_BRACE, "", 3);
  fw_output out;
  ASSERT_EQ(faultwise_engine_v2_derive(in.tokens.data(), in.tokens.size(), in.text.data(),
                                       in.text.size(), kProvide, &out),
            FW_STATUS_OK);
  std::string text = output_text(out);
  // `:: core :: compile_error ! { "message" }`: the message travels as a value.
  EXPECT_EQ(text.rfind("3:: 3:: 2:core 3:: 3:: 2:compile_error 3:! 0: 5:union as errors are not supported 1:",
                       0),
            0u)
      << text;
  EXPECT_EQ(out.tokens[0].span_loc, 1u);  // the report starts at `union`
  EXPECT_EQ(out.message, nullptr);
  // `out` itself is the caller's, so it can still be read after the call, which has to reset
  // `tokens` to null.
  faultwise_engine_v2_free(&out);
  EXPECT_EQ(out.tokens, nullptr);
}

TEST(Abi, MalformedRecordsAreAnInternalErrorNotACrash) {
  struct Case {
    const char* name;
    Input in;
    bool null_text = false;  // pass no text buffer, with the text's length
  };
  // Builds `struct S` with an empty group whose two delimiters are chosen apart, so that one side
  // can be wrong while the other is right.
  auto group = [](uint8_t open, uint8_t close) {
    Input in;
    in.add(FW_IDENT, 0, "struct", 1).add(FW_IDENT, 0, "S", 2);
    in.add(FW_OPEN, open, "", 3).add(FW_CLOSE, close, "", 3);
    return in;
  };
  std::vector<Case> cases;
  cases.push_back({"close without open", Input().add(FW_CLOSE, FW_BRACE, "", 1)});
  cases.push_back({"open without close", Input().add(FW_OPEN, FW_BRACE, "", 1)});
  cases.push_back({"close of another delimiter", group(FW_BRACE, FW_PARENTHESIS)});
  cases.push_back({"unknown delimiter", group(7, 7)});
  cases.push_back({"unknown delimiter on close only", group(FW_BRACE, 7)});
  Input out_of_range;
  out_of_range.add(FW_IDENT, 0, "S", 1);
  out_of_range.tokens[0].text_len = 1000;
  cases.push_back({"text out of range", out_of_range});
  // With length 1, start + length wraps to 0 in 32 bits, so a bounds check summed in that width
  // would let this record through.
  Input start_out_of_range;
  start_out_of_range.add(FW_IDENT, 0, "S", 1);
  start_out_of_range.tokens[0].text_start = UINT32_MAX;
  cases.push_back({"text start out of range", start_out_of_range});
  cases.push_back({"null text", Input().add(FW_IDENT, 0, "S", 1), true});
  cases.push_back({"null text, no records", Input().add(FW_IDENT, 0, "S", 1), true});
  // Drops the record but keeps the one-byte text, so the length is still 1 with a null pointer:
  // the text buffer is refused even when no record uses it.
  cases.back().in.tokens.clear();
  cases.push_back({"unknown kind", Input().add(99, 0, "x", 1)});
  cases.push_back({"long punctuation", Input().add(FW_PUNCT, 0, "::", 1)});
  cases.push_back({"empty identifier", Input().add(FW_IDENT, 0, "", 1)});
  cases.push_back({"empty literal", Input().add(FW_LITERAL, 0, "", 1)});
  for (const Case& c : cases) {
    fw_output out;
    const char* text = c.null_text ? nullptr : c.in.text.data();
    EXPECT_EQ(faultwise_engine_v2_derive(c.in.tokens.data(), c.in.tokens.size(), text,
                                         c.in.text.size(), kProvide, &out),
              FW_STATUS_INTERNAL_ERROR)
        << c.name;
    // Fatal, because building a std::string from a null pointer below is undefined.
    ASSERT_NE(out.message, nullptr) << c.name;
    EXPECT_EQ(std::string(out.message).rfind("malformed input from the bridge", 0), 0u)
        << c.name << ": " << out.message;
    EXPECT_EQ(out.token_count, 0u) << c.name;
    EXPECT_EQ(out.tokens, nullptr) << c.name;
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
  // In the last row `present` is empty, which `find` locates in any text, so the weight lies on
  // `absent`: no identifier may come out.
  for (const Case& c : {Case{FW_OPTION_PROVIDE, FW_STATUS_OK, "2:provide", "2:ReadBacktrace"},
                        Case{0, FW_STATUS_OK, "2:ReadBacktrace", "2:provide"},
                        Case{2, FW_STATUS_INTERNAL_ERROR, "", "2:"}}) {
    fw_output out;
    ASSERT_EQ(faultwise_engine_v2_derive(in.tokens.data(), in.tokens.size(), in.text.data(),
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

// The generators copy the where-clause into every impl; one nested far
// deeper than any stack comes back whole through the C entry.
TEST(Abi, DeepWhereClauseComesBackWithoutRecursion) {
  constexpr int kDepth = 100000;
  Input in;
  // Spells `#[error("{0}")] struct S<T>(T) where [u8; ((…1…))]: Sized;` with the literal 1 inside
  // kDepth pairs of parentheses.
  in.add(FW_PUNCT, 0, "#", 1).add(FW_OPEN, FW_BRACKET, "", 2).add(FW_IDENT, 0, "error", 3);
  in.add(FW_OPEN, FW_PARENTHESIS, "", 4).add(FW_LITERAL, 0, "\"{0}\"", 5);
  in.add(FW_CLOSE, FW_PARENTHESIS, "", 4).add(FW_CLOSE, FW_BRACKET, "", 2);
  in.add(FW_IDENT, 0, "struct", 6).add(FW_IDENT, 0, "S", 7).add(FW_PUNCT, 0, "<", 8);
  in.add(FW_IDENT, 0, "T", 9).add(FW_PUNCT, 0, ">", 10).add(FW_OPEN, FW_PARENTHESIS, "", 11);
  in.add(FW_IDENT, 0, "T", 12).add(FW_CLOSE, FW_PARENTHESIS, "", 11).add(FW_IDENT, 0, "where", 13);
  in.add(FW_OPEN, FW_BRACKET, "", 14).add(FW_IDENT, 0, "u8", 15).add(FW_PUNCT, 0, ";", 16);
  // Span 17 is given to these parentheses alone, so they can be told from the other groups in the
  // output.
  for (int i = 0; i < kDepth; ++i) in.add(FW_OPEN, FW_PARENTHESIS, "", 17);
  in.add(FW_LITERAL, 0, "1", 18);
  for (int i = 0; i < kDepth; ++i) in.add(FW_CLOSE, FW_PARENTHESIS, "", 17);
  in.add(FW_CLOSE, FW_BRACKET, "", 14).add(FW_PUNCT, 0, ":", 19).add(FW_IDENT, 0, "Sized", 20);
  in.add(FW_PUNCT, 0, ";", 21);
  fw_output out;
  ASSERT_EQ(faultwise_engine_v2_derive(in.tokens.data(), in.tokens.size(), in.text.data(),
                                       in.text.size(), kProvide, &out),
            FW_STATUS_OK);
  // The Error and Display impls each carry the clause.
  size_t opens = 0;
  for (size_t i = 0; i < out.token_count; ++i)
    opens += out.tokens[i].kind == FW_OPEN && out.tokens[i].span_loc == 17;
  // Two copies of the clause make 200000 opens; a smaller count would mean a copy was cut short or
  // left out.
  EXPECT_EQ(opens, 2u * kDepth);
  faultwise_engine_v2_free(&out);
}

TEST(Abi, GroupWithoutDelimitersIsAccepted) {
  // A macro_rules fragment: `struct S ( ⟦u8⟧ ) ;` with an invisible group.
  Input in;
  in.add(FW_IDENT, 0, "struct", 1).add(FW_IDENT, 0, "S", 2).add(FW_OPEN, FW_PARENTHESIS, "", 3);
  in.add(FW_OPEN, FW_NONE, "", 4).add(FW_IDENT, 0, "u8", 5).add(FW_CLOSE, FW_NONE, "", 4);
  in.add(FW_CLOSE, FW_PARENTHESIS, "", 3).add(FW_PUNCT, 0, ";", 6);
  fw_output out;
  ASSERT_EQ(faultwise_engine_v2_derive(in.tokens.data(), in.tokens.size(), in.text.data(),
                                       in.text.size(), kProvide, &out),
            FW_STATUS_OK);
  EXPECT_EQ(out.message, nullptr);
  faultwise_engine_v2_free(&out);
}

// Null pointers are accepted when both lengths are 0, in contrast to the null text of length 1
// above. The parse failure comes back as tokens under FW_STATUS_OK.
TEST(Abi, EmptyInputIsAParseError) {
  fw_output out;
  ASSERT_EQ(faultwise_engine_v2_derive(nullptr, 0, nullptr, 0, kProvide, &out), FW_STATUS_OK);
  EXPECT_NE(output_text(out).find("compile_error"), std::string::npos);
  EXPECT_EQ(out.tokens[0].span_loc, 0u);  // at the call site
  faultwise_engine_v2_free(&out);
}

}  // namespace
