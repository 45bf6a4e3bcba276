// Literal tokens read from their source text, as the lexer (or the host)
// wrote them. Quoted literals are split into prefix, body and suffix;
// numbers are scanned the way Rust's lexer does, so that `0x1e3` stays an
// integer while `1e3` and `1f32` are floats.
#include "syntax/literal.h"

#include <cstddef>
#include <cstdint>

#include "tokens/chars.h"

namespace fw::literal_detail {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An empty suffix passes. Otherwise it must have the form of an identifier, so `"a"x` splits into
// a string with suffix `x`, while `"a"+` is refused.
bool is_suffix(Str s) {
  if (s.empty()) return true;
  if (!is_ident_start_at(s, 0)) return false;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (!is_ident_continue_at(s, i)) return false;
  return true;
}

// A quoted literal taken apart.
struct Quoted {
  // Stays Invalid until the last check has passed, so an early return of a half-filled value means
  // the literal was refused.
  LiteralKind kind = LiteralKind::Invalid;
  bool raw = false;
  // The text between the quotes with its escapes still undecoded.
  Str body;
  Str suffix;
};

Quoted split_quoted(Str s) {
  Quoted q;
  std::size_t i = 0;
  LiteralKind string_kind = LiteralKind::Str;
  LiteralKind char_kind = LiteralKind::Invalid;
  if (s.substr(0, 1) == "b") {
    string_kind = LiteralKind::ByteStr;
    char_kind = LiteralKind::Byte;
    i = 1;
  } else if (s.substr(0, 1) == "c") {
    string_kind = LiteralKind::CStr;
    i = 1;
  } else {
    char_kind = LiteralKind::Char;
  }
  // `char_kind` is Char only when no `b` or `c` was consumed, so a plain leading `r` falls through
  // to the next branch.
  if (s.substr(i, 1) == "r" && char_kind != LiteralKind::Char) {
    // br"..." / cr"..."
    q.raw = true;
    ++i;
  } else if (i == 0 && s.substr(0, 1) == "r") {
    q.raw = true;
    i = 1;
  }

  if (q.raw) {
    std::size_t hashes = 0;
    while (i < s.size() && s[i] == '#') ++hashes, ++i;
    if (i >= s.size() || s[i] != '"') return q;
    const std::size_t body = ++i;
    // A raw body ends at a quote followed by as many hashes as opened it. In `r##"a"#b"##` the
    // closing text is `"##`, so the inner `"#` stays in the body, which is `a"#b`.
    const String closing = "\"" + String(hashes, '#');
    const std::size_t end = s.find(closing, body);
    if (end == Str::npos) return q;
    q.body = s.substr(body, end - body);
    q.suffix = s.substr(end + closing.size());
    if (!is_suffix(q.suffix)) return q;
    q.kind = string_kind;
    return q;
  }

  if (i >= s.size()) return q;
  const char quote = s[i];
  if (quote != '"' && quote != '\'') return q;
  const LiteralKind kind = quote == '"' ? string_kind : char_kind;
  // Single quotes after a `c` prefix end here, since only strings have a C form.
  if (kind == LiteralKind::Invalid) return q;
  const std::size_t body = ++i;
  while (i < s.size() && s[i] != quote) i += s[i] == '\\' ? 2 : 1;
  // The loop steps two bytes over a backslash so that an escaped quote does not close the body. A
  // backslash as the last byte therefore carries `i` past the size, hence `>=` and not `==`.
  if (i >= s.size()) return q;
  q.body = s.substr(body, i - body);
  q.suffix = s.substr(i + 1);
  if (!is_suffix(q.suffix)) return q;
  q.kind = kind;
  return q;
}

// A number taken apart: base, digits without underscores, suffix.
struct Number {
  bool valid = false;
  bool is_float = false;
  bool negative = false;
  int base = 10;
  // For a float this holds only the integer part: the fraction and exponent are stepped over, not
  // stored. It has a meaningful value only when `is_float` is false.
  String digits;
  Str suffix;
};

// Returns with `valid` still false at the first broken rule. For `12_000u8` the result is base 10,
// digits `12000` and suffix `u8`.
Number scan_number(Str s) {
  Number n;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') {
    n.negative = true;
    ++i;
  }
  // Requires a digit up front, so a lone `-` or `_1` is refused and the decimal branch has at
  // least one digit to collect.
  if (i >= s.size() || !is_ascii_digit(s[i])) return n;
  if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'o' || s[i + 1] == 'b')) {
    n.base = s[i + 1] == 'x' ? 16 : s[i + 1] == 'o' ? 8 : 2;
    i += 2;
    // Rust reads every decimal digit (or hex digit) and then complains
    // about the ones out of range; so do we.
    while (i < s.size() &&
           (s[i] == '_' || (n.base == 16 ? hex_value(s[i]) >= 0 : is_ascii_digit(s[i])))) {
      if (s[i] != '_') {
        // The scan accepts digits the base lacks so that they are refused here instead of ending
        // the number: `0o18` is invalid, not `0o1` followed by something else.
        if (hex_value(s[i]) >= n.base) return n;
        n.digits += s[i];
      }
      ++i;
    }
    // A prefix with no digits, such as `0x` or `0x_`, is not a number.
    if (n.digits.empty()) return n;
  } else {
    while (i < s.size() && (is_ascii_digit(s[i]) || s[i] == '_')) {
      if (s[i] != '_') n.digits += s[i];
      ++i;
    }
    if (i < s.size() && s[i] == '.') {
      n.is_float = true;
      ++i;
      while (i < s.size() && (is_ascii_digit(s[i]) || s[i] == '_')) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      // Looks ahead with `j` and moves `i` only once an exponent digit is found. Otherwise the `e`
      // is left to start the suffix: `1em` is an integer with suffix `em`, while `1e+` fails the
      // suffix check.
      std::size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      while (j < s.size() && s[j] == '_') ++j;
      if (j < s.size() && is_ascii_digit(s[j])) {
        n.is_float = true;
        i = j;
        while (i < s.size() && (is_ascii_digit(s[i]) || s[i] == '_')) ++i;
      }
    }
  }
  n.suffix = s.substr(i);
  if (!is_suffix(n.suffix)) return n;
  if (n.suffix == "f32" || n.suffix == "f64") {
    // `0b1f32` is refused here. `0x1f32` does not reach this point, as its `f32` was already read
    // as hex digits, leaving an empty suffix.
    if (n.base != 10) return n;  // no hex, octal or binary floats
    n.is_float = true;
  }
  n.valid = true;
  return n;
}

// Expects a valid scalar value, which the caller has checked. U+20AC takes the three-byte branch:
// 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void append_utf8(String& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// `\u{...}` with `i` just past the `u`; moves `i` past the `}`.
bool unicode_escape(Str b, std::size_t& i, String& out) {
  if (i >= b.size() || b[i] != '{') return false;
  ++i;
  // The first character must be a digit, which refuses both `{}` and a leading underscore.
  if (i >= b.size() || hex_value(b[i]) < 0) return false;
  std::uint32_t cp = 0;
  int digits = 0;
  while (i < b.size() && b[i] != '}') {
    if (b[i] != '_') {
      const int v = hex_value(b[i]);
      // Leading zeros count towards the six digits. The cap keeps `cp` within 24 bits, so the
      // multiplication below cannot overflow.
      if (v < 0 || ++digits > 6) return false;
      cp = cp * 16 + static_cast<std::uint32_t>(v);
    }
    ++i;
  }
  if (i >= b.size()) return false;
  ++i;
  // Surrogates and values above 0x10FFFF are not Unicode scalar values, so a Rust string cannot
  // hold them.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  append_utf8(out, cp);
  return true;
}

Maybe<String> unescape(Str b) {
  String out;
  out.reserve(b.size());
  std::size_t i = 0;
  while (i < b.size()) {
    const char c = b[i];
    if (c == '\r') {
      // Only as part of a line break; a lone carriage return is refused.
      if (i + 1 >= b.size() || b[i + 1] != '\n') return {};
      // Drops the carriage return alone; the next turn appends the newline, so CRLF becomes LF.
      ++i;
      continue;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= b.size()) return {};
    const char e = b[i + 1];
    i += 2;
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '0': out += '\0'; break;
      case '\'': out += '\''; break;
      case '"': out += '"'; break;
      case 'x': {
        if (i + 2 > b.size()) return {};
        const int hi = hex_value(b[i]), lo = hex_value(b[i + 1]);
        // `\x` in a string stops at 0x7F, since a higher byte alone would not be UTF-8. `\x41`
        // gives 4 * 16 + 1 = 65, an `A`.
        if (hi < 0 || lo < 0 || hi > 7) return {};
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u':
        if (!unicode_escape(b, i, out)) return {};
        break;
      case '\r':
      case '\n':
        // Line continuation: the break and the whitespace after it vanish.
        if (e == '\r' && (i >= b.size() || b[i] != '\n')) return {};
        while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r')) ++i;
        break;
      default: return {};
    }
  }
  return out;
}

}  // namespace
}  // namespace fw::literal_detail

namespace fw {

LiteralInfo classify_literal(Str source) {
  LiteralInfo info;
  if (source.empty()) return info;
  // A quoted literal cannot begin with a digit or a minus, so the first byte settles which scanner
  // applies.
  if (is_ascii_digit(source[0]) || source[0] == '-') {
    auto n = literal_detail::scan_number(source);
    if (!n.valid) return info;
    info.kind = n.is_float ? LiteralKind::Float : LiteralKind::Int;
    info.suffix = String(n.suffix);
    return info;
  }
  auto q = literal_detail::split_quoted(source);
  if (q.kind == LiteralKind::Invalid) return info;
  info.kind = q.kind;
  info.suffix = String(q.suffix);
  return info;
}

Maybe<String> string_literal_value(Str source) {
  auto q = literal_detail::split_quoted(source);
  // Byte strings, C strings and character literals have no value here. An empty Maybe means
  // refusal, whereas `""` yields an empty string that is present.
  if (q.kind != LiteralKind::Str) return {};
  if (!q.raw) return literal_detail::unescape(q.body);
  if (q.body.find('\r') != Str::npos) {
    // As in the cooked form, carriage returns only within line breaks.
    String out;
    for (std::size_t i = 0; i < q.body.size(); ++i) {
      if (q.body[i] == '\r') {
        if (i + 1 >= q.body.size() || q.body[i + 1] != '\n') return {};
        continue;
      }
      out += q.body[i];
    }
    return out;
  }
  return String(q.body);
}

Maybe<IntLiteral> int_literal_value(Str source) {
  auto n = literal_detail::scan_number(source);
  // `-5` classifies as an integer but has no value here, because the result is unsigned.
  if (!n.valid || n.is_float || n.negative) return {};
  IntLiteral lit;
  lit.suffix = String(n.suffix);
  const auto base = static_cast<std::uint64_t>(n.base);
  for (char c : n.digits) {
    const auto d = static_cast<std::uint64_t>(literal_detail::hex_value(c));
    // Tests before multiplying, as the product itself could wrap. With 1844674407370955161 read so
    // far, a final 5 gives a limit of the same number and fits exactly; a final 6 lowers the limit
    // by one and overflows. Overflow is reported through the flag, with the value reset to 0, and
    // not as an empty Maybe.
    if (lit.value > (UINT64_MAX - d) / base) {
      lit.overflow = true;
      lit.value = 0;
      return lit;
    }
    lit.value = lit.value * base + d;
  }
  return lit;
}

}  // namespace fw
