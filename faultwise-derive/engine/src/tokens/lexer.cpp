// One forward pass over the bytes with an explicit stack of open
// delimiters, so nesting depth costs heap only. Token boundaries follow the
// compiler's lexer rule for rule (number and quote lookahead included);
// non-ASCII characters but white space count as identifier characters
// (`chars.h`), which is enough for a tool that only has to find where
// tokens end.
#include "tokens/lexer.h"

#include <initializer_list>

#include "tokens/chars.h"

namespace fw::lexer_detail {
namespace {

// Concatenation without `"literal" + std::string`, which trips a false
// -Wrestrict in g++ 12 at -O3.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

}  // namespace
}  // namespace fw::lexer_detail

namespace fw {

// The span's id is the index of the new location. Equal positions are not merged, so each call
// gives an id of its own whose location can be changed later without touching other spans.
Span SourceMap::add(std::uint32_t line, std::uint32_t column) {
  locations.emplace_back(line, column);
  return Span::of(static_cast<std::uint32_t>(locations.size() - 1));
}

std::string SourceMap::describe_id(std::uint32_t id) const {
  // Tested first, because this id is not an index into locations.
  if (id == Span::kCallSiteId) return "call-site";
  if (id >= locations.size()) return lexer_detail::cat({"?", std::to_string(id)});
  return std::to_string(locations[id].first) + ":" + std::to_string(locations[id].second);
}

std::string SourceMap::describe(Span s) const {
  // A span whose two ids agree prints once, as `3:5`; one located there but resolved at the call
  // site prints as `3:5~call-site`.
  if (s.loc == s.ctx) return describe_id(s.loc);
  return describe_id(s.loc) + "~" + describe_id(s.ctx);
}

}  // namespace fw

namespace fw::lexer_detail {
namespace {

bool is_hex(unsigned char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters that make a punctuation token; a punctuation directly followed
// by one of them is joint. `'` is absent: after a punctuation it always
// starts a lifetime or a character literal, never a punctuation token.
bool is_op_char(unsigned char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?': return true;
    default: return false;
  }
}

// Escapes a doc comment's text the way the compiler does when it turns the
// comment into a string literal (char::escape_debug, ASCII part).
std::string escape_doc(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 16) out += hex[c >> 4];
          out += hex[c & 15];
          out += '}';
        } else {
          // Bytes from 0x80 up pass through unchanged, which keeps multi-byte characters whole.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

class Lexer {
 public:
  Lexer(std::string_view src, SourceMap& map)
      : src_(src), map_(map), buf_(std::make_unique<Buffer>()) {}

  LexResult run() {
    while (pos_ < src_.size() && error_.empty()) token();
    // Only the innermost open delimiter is reported, at its own position: `(a [b` names the `[` in
    // column 4. An earlier error takes precedence.
    if (error_.empty() && !opens_.empty()) {
      const OpenDelim& o = opens_.back();
      fail_at(cat({"unclosed delimiter: `", {&o.ch, 1}, "`"}), o.line, o.col);
    }
    LexResult r;
    if (!error_.empty()) {
      r.error = error_;
      r.error_span = error_span_;
      return r;
    }
    if (!buf_->finish()) {  // cannot happen after the checks above
      r.error = "unbalanced delimiters";
      return r;
    }
    r.buffer = std::move(buf_);
    return r;
  }

 private:
  struct OpenDelim {
    char ch;
    // Index into SourceMap::locations of the entry that open() reserves for the closing delimiter.
    std::uint32_t close_id;  // filled in when the close is reached
    std::uint32_t line, col;
  };

  // Past the end this gives 0, so lookahead needs no bounds test. A NUL byte in the source reads
  // the same, so loops that must tell them apart ask eof().
  unsigned char at(size_t p) const {
    return p < src_.size() ? static_cast<unsigned char>(src_[p]) : 0;
  }
  unsigned char peek(size_t k = 0) const { return at(pos_ + k); }
  bool eof() const { return pos_ >= src_.size(); }

  // Every move of pos_ goes through here, which keeps line_ and col_ in step. It stops at the end
  // of the source, so callers may ask for more bytes than are left.
  void bump(size_t n = 1) {
    for (; n > 0 && pos_ < src_.size(); --n) {
      unsigned char c = static_cast<unsigned char>(src_[pos_++]);
      if (c == '\n') {
        ++line_;
        // Columns start at 1 and count characters: UTF-8 continuation bytes (10xxxxxx) add
        // nothing, so a two-byte `é` moves the column by one.
        col_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++col_;
      }
    }
  }

  // Length of a non-ASCII whitespace character at `p`, or 0.
  size_t non_ascii_space(size_t p) const {
    return p < src_.size() ? non_ascii_space_at(src_.substr(p)) : 0;
  }
  bool ident_start(size_t p) const { return is_ident_start_at(src_, p); }
  bool ident_continue(size_t p) const { return is_ident_continue_at(src_, p); }
  void eat_ident_rest() {
    while (ident_continue(pos_)) bump();
  }

  void fail_at(std::string msg, std::uint32_t line, std::uint32_t col) {
    // The first error wins; run() stops on it.
    if (!error_.empty()) return;
    error_ = std::move(msg);
    error_span_ = map_.add(line, col);
  }
  void fail(std::string msg) { fail_at(std::move(msg), tok_line_, tok_col_); }

  // Adds a location on each call, so tokens that must share one span call it once and reuse the
  // result.
  Span here() { return map_.add(tok_line_, tok_col_); }
  // The token so far, from its first byte up to pos_, prefix included; it is complete only once
  // the scanner has passed the last byte.
  std::string_view text() const { return src_.substr(tok_start_, pos_ - tok_start_); }

  void token() {
    tok_start_ = pos_;
    tok_line_ = line_;
    tok_col_ = col_;
    unsigned char c = peek();
    if (is_ascii_space(static_cast<char>(c))) {
      bump();
      return;
    }
    switch (c) {
      case '(': open('(', Delimiter::Parenthesis); return;
      case '[': open('[', Delimiter::Bracket); return;
      case '{': open('{', Delimiter::Brace); return;
      case ')': close(')', '('); return;
      case ']': close(']', '['); return;
      case '}': close('}', '{'); return;
      case '\'': quote(); return;
      case '"':
        bump();
        string_body("unterminated double quote string");
        return;
      default: break;
    }
    if (size_t n = non_ascii_space(pos_)) {
      bump(n);
      return;
    }
    if (c == '/' && peek(1) == '/') return line_comment();
    if (c == '/' && peek(1) == '*') return block_comment();
    if (ident_start(pos_)) return ident_or_prefixed();
    if (is_ascii_digit(c)) return number();
    if (is_op_char(c)) return punct();
    std::string shown(1, static_cast<char>(c));
    if (c < 0x20 || c == 0x7f) {
      std::string quoted = escape_doc(shown);
      shown = quoted.substr(1, quoted.size() - 2);
    }
    fail(cat({"unknown start of token: ", shown}));
  }

  void punct() {
    char c = static_cast<char>(peek());
    bump();
    unsigned char n = peek();
    // A comment separates tokens although it starts with `/`: in `+=` the plus is joint, in `+//
    // x` it stands alone.
    bool comment = n == '/' && (peek(1) == '/' || peek(1) == '*');
    bool joint = !eof() && is_op_char(n) && !comment;
    buf_->push_punct(c, joint ? Spacing::Joint : Spacing::Alone, here());
  }

  void open(char ch, Delimiter d) {
    bump();
    Span whole = here(), open_span = here();
    // The closer's position is not known yet, so 0:0 is a placeholder. The buffer entry keeps the
    // id, and close() later fills in the location behind it.
    Span close_span = map_.add(0, 0);
    buf_->push_open(d, whole, open_span, close_span);
    opens_.push_back({ch, close_span.loc, tok_line_, tok_col_});
  }

  void close(char ch, char opener) {
    bump();
    if (opens_.empty()) return fail(cat({"unexpected closing delimiter: `", {&ch, 1}, "`"}));
    // Reported at the closer, not at the opener it fails to match.
    if (opens_.back().ch != opener)
      return fail(cat({"mismatched closing delimiter: `", {&ch, 1}, "`"}));
    // With an empty map, `(a)` uses ids 0 and 1 for the opener, 2 for the placeholder and 3 for
    // `a`; here location 2 changes from 0:0 to 1:3, and the span already stored in the buffer
    // follows.
    map_.locations[opens_.back().close_id] = {tok_line_, tok_col_};
    opens_.pop_back();
    buf_->push_close();
  }

  // The compiler hands a doc comment to a derive as this attribute, every
  // token with the comment's span.
  void push_doc(std::string_view body, bool inner) {
    Span s = here();
    buf_->push_punct('#', Spacing::Alone, s);
    if (inner) buf_->push_punct('!', Spacing::Alone, s);
    buf_->push_open(Delimiter::Bracket, s, s, s);
    buf_->push_ident("doc", false, s);
    buf_->push_punct('=', Spacing::Alone, s);
    buf_->push_literal(escape_doc(body), s);
    buf_->push_close();
  }

  void line_comment() {
    bump(2);
    // The two slashes are behind us, so this looks at the third and fourth characters: `///` is a
    // doc comment, `////` is a plain one.
    bool outer = peek() == '/' && peek(1) != '/';
    bool inner = peek() == '!';
    while (!eof() && peek() != '\n') bump();
    if (!outer && !inner) return;
    // Three bytes go, `///` or `//!`; a space after them stays in the text, so `/// hi` gives `
    // hi`.
    std::string_view body = src_.substr(tok_start_ + 3, pos_ - tok_start_ - 3);
    // lex() has already turned CRLF into LF, but a carriage return can still be last, for instance
    // at the very end of the source.
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    push_doc(body, inner);
  }

  void block_comment() {
    bump(2);
    bool outer = peek() == '*' && peek(1) != '*' && peek(1) != '/';
    bool inner = peek() == '!';
    size_t depth = 1;
    while (!eof() && depth > 0) {
      if (peek() == '/' && peek(1) == '*') {
        ++depth;
        bump(2);
      } else if (peek() == '*' && peek(1) == '/') {
        --depth;
        bump(2);
      } else {
        bump();
      }
    }
    if (depth > 0) return fail("unterminated block comment");
    if (!outer && !inner) return;
    push_doc(src_.substr(tok_start_ + 3, pos_ - 2 - (tok_start_ + 3)), inner);
  }

  void literal() {
    // A suffix is any identifier right after the literal: `1u8`, `"x"sfx`.
    if (ident_start(pos_)) {
      bump();
      eat_ident_rest();
    }
    buf_->push_literal(text(), here());
  }

  // After the opening quote: the body of `"..."`, `b"..."` or `c"..."`.
  void string_body(const char* unterminated) {
    while (!eof()) {
      unsigned char c = peek();
      bump();
      if (c == '"') return literal();
      // Only an escaped backslash or quote can mislead the search for the end. In `"a\\"` the
      // first backslash takes the second along, so the quote that follows closes the string.
      if (c == '\\' && (peek() == '\\' || peek() == '"')) bump();
    }
    fail(unterminated);
  }

  // At `r`, `br` or `cr` (`prefix` bytes), then `#`s and a quote.
  void raw_string(size_t prefix) {
    bump(prefix);
    size_t hashes = 0;
    while (peek() == '#' && !eof()) {
      ++hashes;
      bump();
    }
    if (eof()) return fail("unterminated raw string");
    if (peek() != '"')
      return fail(cat({"found invalid character; only `#` is allowed in raw string delimitation: ",
                       src_.substr(pos_, 1)}));
    if (hashes > 255)
      return fail(
          cat({"too many `#` symbols: raw strings may be delimited by up to 255 `#` "
               "symbols, but found ",
               std::to_string(hashes)}));
    bump();
    while (!eof()) {
      unsigned char c = peek();
      bump();
      if (c != '"') continue;
      // A quote ends the string only when as many `#` follow as came before it: in `r#"a"b"#` the
      // quote after `a` has none and is part of the text.
      size_t k = 0;
      while (k < hashes && at(pos_ + k) == '#') ++k;
      if (k == hashes) {
        bump(hashes);
        return literal();
      }
    }
    fail("unterminated raw string");
  }

  // After the opening quote of a character or byte literal.
  bool single_quoted() {
    // One-byte characters are settled first, so that `'/'` and a quoted quote are accepted; the
    // loop below would stop at either. The bump covers the character and its closing quote.
    if (peek(1) == '\'' && peek() != '\\' && !eof()) {
      bump(2);
      return true;
    }
    while (!eof()) {
      unsigned char c = peek();
      if (c == '\'') {
        bump();
        return true;
      }
      // A slash, or a line end not followed by a quote, gives up the search, so that a missing
      // quote does not swallow the following code.
      if (c == '/') break;
      if (c == '\n' && peek(1) != '\'') break;
      // A backslash takes the next byte along, so the escaped quote in `'\''` does not end the
      // literal.
      bump(c == '\\' ? 2 : 1);
    }
    return false;
  }

  // A lifetime or label (`'a`), or a character literal (`'a'`, `'\n'`).
  void quote() {
    bool can_be_lifetime = peek(2) != '\'' && (ident_start(pos_ + 1) || is_ascii_digit(peek(1)));
    if (!can_be_lifetime) {
      bump();
      if (!single_quoted()) return fail("unterminated character literal");
      return literal();
    }
    bool raw = peek(1) == 'r' && peek(2) == '#' && ident_start(pos_ + 3);
    bool starts_with_number = is_ascii_digit(peek(1));
    bump(raw ? 4 : 2);
    eat_ident_rest();
    if (!raw && peek() == '\'') {  // `'ab'`: a (bad) character literal, not a lifetime
      bump();
      return literal();
    }
    if (starts_with_number) return fail("lifetimes cannot start with a number");
    std::string_view name =
        src_.substr(tok_start_ + (raw ? 3 : 1), pos_ - tok_start_ - (raw ? 3 : 1));
    if (raw && cannot_be_raw(name)) return fail(cat({"`", name, "` cannot be a raw lifetime"}));
    // One token for the compiler, so both halves share its span.
    Span s = here();
    buf_->push_punct('\'', Spacing::Joint, s);
    buf_->push_ident(name, raw, s);
  }

  // The words the compiler refuses after `r#`, in identifiers and lifetimes.
  static bool cannot_be_raw(std::string_view name) {
    return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
  }

  void ident_or_prefixed() {
    unsigned char c = peek(), n1 = peek(1), n2 = peek(2);
    // `r#` opens both raw identifiers and raw strings, so the byte after it decides: `r#type` goes
    // to raw_ident(), `r#"x"#` falls to the next test.
    if (c == 'r' && n1 == '#' && ident_start(pos_ + 2)) return raw_ident();
    if (c == 'r' && (n1 == '"' || n1 == '#')) return raw_string(1);
    if (c == 'b' && n1 == '\'') {
      bump(2);
      if (!single_quoted()) return fail("unterminated byte constant");
      return literal();
    }
    if (c == 'b' && n1 == '"') {
      bump(2);
      return string_body("unterminated double quote byte string");
    }
    if (c == 'c' && n1 == '"') {
      bump(2);
      return string_body("unterminated C string");
    }
    if ((c == 'b' || c == 'c') && n1 == 'r' && (n2 == '"' || n2 == '#')) return raw_string(2);
    bump();
    eat_ident_rest();
    unsigned char next = peek();
    // The known prefixes have returned by now, so a name touching a quote or `#`, as in `k"x"`, is
    // an error; with a space between them it is an ordinary identifier.
    if (!eof() && (next == '"' || next == '\'' || next == '#'))
      return fail(cat({"prefix `", text(), "` is unknown"}));
    buf_->push_ident(text(), false, here());
  }

  void raw_ident() {
    bump(2);
    eat_ident_rest();
    std::string_view name = text().substr(2);
    if (cannot_be_raw(name)) return fail(cat({"`", name, "` cannot be a raw identifier"}));
    buf_->push_ident(name, true, here());
  }

  bool eat_digits(bool hex) {
    bool any = false;
    while (!eof()) {
      unsigned char c = peek();
      if (c == '_') {
        bump();
      } else if (hex ? is_hex(c) : is_ascii_digit(c)) {
        any = true;
        bump();
      } else {
        break;
      }
    }
    return any;
  }

  bool eat_exponent() {
    if (peek() == '+' || peek() == '-') bump();
    return eat_digits(false);
  }

  void number() {
    unsigned char first = peek();
    bump();
    if (first == '0' && (peek() == 'b' || peek() == 'o' || peek() == 'x')) {
      bool hex = peek() == 'x';
      bump();
      if (!eat_digits(hex)) return fail("no valid digits found for number");
    } else {
      eat_digits(false);
    }
    bool empty_exponent = false;
    // `1..2` and `1.foo` keep the integer whole; `2.` alone is a float.
    if (peek() == '.' && peek(1) != '.' && !ident_start(pos_ + 1)) {
      bump();
      if (is_ascii_digit(peek())) {
        eat_digits(false);
        if (peek() == 'e' || peek() == 'E') {
          bump();
          empty_exponent = !eat_exponent();
        }
      }
    } else if (peek() == 'e' || peek() == 'E') {
      bump();
      empty_exponent = !eat_exponent();
    }
    if (empty_exponent) return fail("expected at least one digit in exponent");
    literal();
  }

  std::string_view src_;
  // Belongs to the caller, and keeps the locations added so far when lexing fails.
  SourceMap& map_;
  std::unique_ptr<Buffer> buf_;
  size_t pos_ = 0;
  std::uint32_t line_ = 1, col_ = 1;
  size_t tok_start_ = 0;
  std::uint32_t tok_line_ = 1, tok_col_ = 1;
  // Mirrors the buffer's own stack of open groups. push_doc() opens and closes its bracket in one
  // go and so leaves it out, which keeps the two in balance.
  Vec<OpenDelim> opens_;
  // Empty means no error; run() tests this to decide whether to go on.
  std::string error_;
  Span error_span_;
};

}  // namespace
}  // namespace fw::lexer_detail

namespace fw {

LexResult lex(std::string_view source, SourceMap& map) {
  // Dropping the UTF-8 byte order mark first lets the first token start in column 1.
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  // The compiler reads CRLF sources as LF, literals included.
  std::string normalized;
  // The text is copied only when a CRLF is present. A carriage return without a line feed after it
  // is kept, and line numbers stay the same because bump() counts line feeds only.
  if (source.find("\r\n") != std::string_view::npos) {
    normalized.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i)
      if (!(source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n'))
        normalized += source[i];
    // The view now points into the local string, which lives until run() has returned; buffer
    // entries copy their text, so none of them refers to it afterwards.
    source = normalized;
  }
  return lexer_detail::Lexer(source, map).run();
}

}  // namespace fw
