/*
 * Turns lexed source into the flat token records the C entry takes, and checks records that come
 * back. Going in, the lexer's entries are walked once and each is appended through one helper,
 * which copies its text into a shared buffer and stores an offset and length. Coming out, a single
 * pass checks ranges first, then the rules of each record kind, with a stack for group nesting.
 * Literals are judged by feeding their text back through the same lexer.
 */
#include "fuzz/records.h"

#include <charconv>
#include <cstring>

#include "tokens/lexer.h"

namespace fw::testing {
namespace {

// The token model numbers its delimiters as the records do.
uint8_t delimiter_code(Delimiter d) {
  // The plain cast below is right only while both numberings agree, so a change to either one
  // stops the build here.
  static_assert(static_cast<int>(Delimiter::Parenthesis) == FW_PARENTHESIS &&
                static_cast<int>(Delimiter::Brace) == FW_BRACE &&
                static_cast<int>(Delimiter::Bracket) == FW_BRACKET &&
                static_cast<int>(Delimiter::None) == FW_NONE);
  return static_cast<uint8_t>(d);
}

// Strict decoding: the lead byte gives the length n, and each further byte must be a continuation
// byte adding six bits. For C3 A9, n is 2, the lead keeps 3, and 3 << 6 | 0x29 gives 0xE9.
bool is_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 0x2) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Smallest code point that needs n bytes, which refuses overlong forms: C0 80 decodes to 0,
    // below the 0x80 for two bytes. Surrogates and values past 0x10FFFF are refused too.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n;
  }
  return true;
}

void add(Records& r, uint8_t kind, uint8_t detail, std::string_view s, Span span) {
  fw_token t{};
  t.kind = kind;
  t.detail = detail;
  // The offset must be taken before the append below, while the buffer's size is still where this
  // token's text begins.
  t.text_start = static_cast<uint32_t>(r.text.size());
  t.text_len = static_cast<uint32_t>(s.size());
  t.span_loc = t.span_ctx = t.span_open = t.span_close = span.loc;
  // Sticky: one token that is not UTF-8 clears the flag for the whole set.
  r.utf8 = r.utf8 && is_utf8(s);
  r.text.append(s);
  r.tokens.push_back(t);
}

bool is_ascii_ident_char(unsigned char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What `Ident::new` / `Ident::new_raw` accept, checked on the ASCII bytes
// (non-ASCII ones are the input's, copied).
bool is_identifier(std::string_view s, bool raw) {
  // A plain `_` or a keyword passes here; the names listed below are refused only in raw form.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (unsigned char c : s)
    if (c < 0x80 && !is_ascii_ident_char(c)) return false;
  if (raw)
    for (std::string_view k : {"_", "crate", "self", "super", "Self"})
      if (s == k) return false;
  return true;
}

// One literal token, or `-` and a number as the bridge re-lexes it.
bool is_literal(std::string_view s) {
  SourceMap map;
  LexResult lexed = lex(s, map);
  if (!lexed.ok()) return false;
  const Buffer& b = *lexed.buffer;
  // The buffer ends in an End entry, so a lone literal has size 2 and `-1` has size 3. `1 2` also
  // has size 3 but does not start with `-`, so i stays 0 and the size test fails.
  std::uint32_t i = b.size() == 3 && b[0].is_punct('-') ? 1 : 0;
  return b.size() == i + 2 && b[i].kind == Entry::Kind::Literal;
}

}  // namespace

bool lex_records(std::string_view source, Records& out) {
  SourceMap map;
  LexResult lexed = lex(source, map);
  if (!lexed.ok()) return false;
  const Buffer& b = *lexed.buffer;
  // Reset only after the source has lexed, so a failure leaves the caller's records untouched.
  out = Records{};
  out.span_count = static_cast<std::uint32_t>(map.locations.size());
  std::vector<bool> invisible(b.size());
  for (std::uint32_t i = 0; i < b.end(); ++i) {
    const Entry& e = b[i];
    switch (e.kind) {
      case Entry::Kind::Ident:
        add(out, FW_IDENT, e.raw ? 1 : 0, fw::std_view(e.text), e.span);
        break;
      case Entry::Kind::Punct:
        // Looking one entry ahead is in range even for a final `$`, because the End entry follows
        // it.
        if (e.is_punct('$') && b[i + 1].kind == Entry::Kind::Open &&
            b[i + 1].delimiter == Delimiter::Parenthesis) {
          // Both ends are marked now, since the loop reaches the closing entry only after the
          // group's contents, and OPEN and CLOSE must carry the same delimiter.
          invisible[i + 1] = invisible[b[i + 1].match] = true;
          break;
        }
        add(out, FW_PUNCT, e.spacing == Spacing::Joint ? 1 : 0, fw::std_view(e.text), e.span);
        break;
      case Entry::Kind::Literal: add(out, FW_LITERAL, 0, fw::std_view(e.text), e.span); break;
      case Entry::Kind::Open:
      case Entry::Kind::Close: {
        uint8_t d = invisible[i] ? uint8_t{FW_NONE} : delimiter_code(e.delimiter);
        add(out, e.kind == Entry::Kind::Open ? FW_OPEN : FW_CLOSE, d, "", e.span);
        // Overwrites the group's own span that add() put in both fields.
        out.tokens.back().span_open = e.span_open.loc;
        out.tokens.back().span_close = e.span_close.loc;
        break;
      }
      case Entry::Kind::End: break;
    }
  }
  return true;
}

std::string check_output(const fw_output& out, const Expect& expect) {
  if (out.token_count > 0 && !out.tokens) return "records missing";
  if (out.text_len > 0 && !out.text) return "text missing";
  std::vector<uint8_t> open;
  for (size_t i = 0; i < out.token_count; ++i) {
    const fw_token& t = out.tokens[i];
    std::string at = "record " + std::to_string(i) + ": ";
    if (t.span_loc >= expect.span_count || t.span_ctx >= expect.span_count)
      return at + "span id out of range";
    // Widened to 64 bits so that a large start plus length cannot wrap round and pass.
    if (static_cast<uint64_t>(t.text_start) + t.text_len > out.text_len)
      return at + "text out of range";
    // With no text the buffer pointer may be null, so it is not used for an empty token.
    std::string_view s(t.text_len ? out.text + t.text_start : "", t.text_len);
    if (expect.utf8 && !is_utf8(s)) return at + "text is not UTF-8";
    switch (t.kind) {
      case FW_OPEN:
        if (t.detail > FW_NONE) return at + "unknown delimiter";
        open.push_back(t.detail);
        break;
      case FW_CLOSE:
        if (open.empty() || open.back() != t.detail) return at + "CLOSE without its OPEN";
        open.pop_back();
        break;
      case FW_IDENT:
        if (t.detail > 1 || (expect.token_text && !is_identifier(s, t.detail == 1)))
          return at + "bad identifier";
        break;
      case FW_PUNCT:
        // The characters `Punct::new` takes.
        if (t.detail > 1 || s.size() != 1 ||
            (expect.token_text &&
             (s[0] == '\0' ||
              std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(s[0]) == std::string_view::npos)))
          return at + "bad punctuation";
        break;
      case FW_LITERAL:
        if (expect.token_text && !is_literal(s)) return at + "literal that does not lex";
        break;
      case FW_STRING_VALUE: break;
      // Decimal digits that fit 64 bits, and nothing after them: `12u8` stops at the `u` and is
      // refused.
      case FW_UNSUFFIXED: {
        std::uint64_t v;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || ec != std::errc{} || end != s.data() + s.size())
          return at + "bad unsuffixed integer";
        break;
      }
      default: return at + "unknown kind";
    }
  }
  if (!open.empty()) return "OPEN without its CLOSE";
  return {};
}

std::string output_bytes(const fw_output& out) {
  // Span ids and text offsets are compared as well, so two outputs that read alike but point
  // elsewhere differ.
  std::string bytes(sizeof(fw_token) * out.token_count, '\0');
  if (out.token_count) std::memcpy(bytes.data(), out.tokens, bytes.size());
  if (out.text_len) bytes.append(out.text, out.text_len);
  return bytes;
}

}  // namespace fw::testing
