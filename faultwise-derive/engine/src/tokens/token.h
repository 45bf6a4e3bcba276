// The engine's token model: token trees as the compiler hands them to a
// derive, and the canonical text form used by tests and the expand tool.
//
// Spans are opaque ids into a table the host owns. A span made with
// `resolved_at` is carried as a pair (location id, resolution id), so the
// engine never needs a span table of its own and never calls back into
// the host: the bridge resolves the pair when it rebuilds the stream.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>

#include "tokens/str.h"

namespace fw {

struct Span {
  std::uint32_t loc = 0;  // whose location the span points at
  std::uint32_t ctx = 0;  // whose name resolution (hygiene) it uses

  static constexpr std::uint32_t kCallSiteId = 0;
  static constexpr Span call_site() { return Span{kCallSiteId, kCallSiteId}; }
  static constexpr Span of(std::uint32_t id) { return Span{id, id}; }

  // A span with the location of `this` and the name resolution of `other`.
  constexpr Span resolved_at(Span other) const { return Span{loc, other.ctx}; }

  friend constexpr bool operator==(Span a, Span b) { return a.loc == b.loc && a.ctx == b.ctx; }
};

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

// A token's text: a view of storage that outlives the token, so that a
// token is plain data, copied and dropped without touching its text. The
// text of a template (a string literal, `fixed`) and single characters are
// pointed at where they stand; any other text is copied into the current
// `TextArena`.
class Text {
 public:
  Text() = default;
  Text(Str s);  // copies `s` into the current arena
  // Points at `s`, which must outlive every copy: the text of a literal.
  static Text fixed(Str s) {
    Text t;
    t.p_ = s.data();
    t.n_ = static_cast<std::uint32_t>(s.size());
    return t;
  }
  static Text of_char(char c);

  const char* data() const { return p_; }
  std::size_t size() const { return n_; }
  char operator[](std::size_t i) const { return p_[i]; }
  // A `Text` is a `Str` wherever one is asked for, and compares as one.
  Str view() const { return Str(p_, n_); }

 private:
  const char* p_ = "";
  std::uint32_t n_ = 0;
};

// Owns the text that tokens copy while it is current on its thread: the C
// entry makes one per expansion and drops it, with all that text, once the
// output is handed over. Without one (the tools and tests), text goes to
// an arena of the thread's own that lives as long as the thread.
class TextArena {
 public:
  TextArena();  // becomes current, until it is destroyed
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  ~TextArena();

  // A copy of `s` in the current arena.
  static const char* copy(Str s);

 private:
  struct Chunk {
    Chunk* next;  // the text follows
  };
  struct Unlisted {};  // the thread's own arena, never made current
  explicit TextArena(Unlisted) : previous_(nullptr), current_(false) {}
  const char* store(Str s);

  Chunk* chunks_ = nullptr;  // newest first
  char* free_ = nullptr;
  std::size_t left_ = 0;
  TextArena* previous_;
  bool current_;
};

enum class TokenKind : std::uint8_t { Open, Close, Ident, Punct, Literal };

// One token of a flat stream: a leaf, or the opening or closing delimiter
// of a group, so that a group is an Open token, its contents and a Close
// token. Plain data: streams copy and grow with memcpy, and a tree however
// deep is freed with its array.
struct Token {
  using Kind = TokenKind;
  // How a literal is to be made by the host: from its source text, from a
  // string value (escaped by the host), or as an unsuffixed integer.
  enum class LitForm : std::uint8_t { Source, StringValue, Unsuffixed };

  // Ident: its text without `r#`; Punct: one character; Literal: source
  // text (Source), the unescaped value (StringValue) or decimal digits.
  Text text;
  Span span;  // Open and Close: the span of the whole group
  Kind kind = Kind::Ident;
  bool raw = false;                       // Ident only
  Spacing spacing = Spacing::Alone;       // Punct only
  LitForm lit_form = LitForm::Source;     // Literal only
  Delimiter delimiter = Delimiter::None;  // Open and Close

  static Token ident(Str text, Span span, bool raw = false);
  static Token ident(Text text, Span span, bool raw = false);
  static Token punct(char c, Spacing spacing, Span span);
  static Token literal(Str source, Span span);
  static Token literal(Text source, Span span);
  static Token string_lit(Str value, Span span);
  static Token unsuffixed(std::uint64_t value, Span span);
  static Token open(Delimiter d, Span span);
  static Token close(Delimiter d, Span span);

  bool is_ident(Str t) const { return kind == Kind::Ident && !raw && text == t; }
  bool is_punct(char c) const { return kind == Kind::Punct && text.size() == 1 && text[0] == c; }

  // The literal's source text as the host would print it.
  String literal_source() const;
};

// A sequence of token trees as flat tokens (see `Token`), owning them.
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(std::initializer_list<Token> tokens);
  TokenStream(const Token* first, const Token* last);
  TokenStream(const TokenStream& other) : TokenStream(other.begin(), other.end()) {}
  TokenStream(TokenStream&& other) noexcept
      : data_(other.data_), size_(other.size_), cap_(other.cap_) {
    other.data_ = nullptr;
    other.size_ = other.cap_ = 0;
  }
  TokenStream& operator=(TokenStream&& other) noexcept;
  ~TokenStream() { ::operator delete(data_); }

  // Sizes count tokens, a group's delimiters included.
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  Token* data() { return data_; }
  const Token* data() const { return data_; }
  Token& operator[](std::size_t i) { return data_[i]; }
  const Token& operator[](std::size_t i) const { return data_[i]; }
  Token& front() { return data_[0]; }
  const Token& front() const { return data_[0]; }
  Token& back() { return data_[size_ - 1]; }
  const Token& back() const { return data_[size_ - 1]; }
  Token* begin() { return data_; }
  Token* end() { return data_ + size_; }
  const Token* begin() const { return data_; }
  const Token* end() const { return data_ + size_; }

  void reserve(std::size_t n);
  void push_back(const Token& t) {
    if (size_ == cap_) grow(size_ + 1);
    data_[size_++] = t;
  }
  // Appends `n` tokens, which may lie in this stream.
  void append(const Token* first, std::size_t n);
  // Inserts `n` tokens of another stream in front, with room for `more`
  // after: moves this stream's tokens once within its array when it has
  // the room, else into a fresh one.
  void prepend(const Token* first, std::size_t n, std::size_t more);

  // The index just past the tree that starts at `i` (its Close for a group).
  std::size_t skip(std::size_t i) const;

 private:
  void grow(std::size_t need);  // geometrically, to at least `need`

  Token* data_ = nullptr;
  std::uint32_t size_ = 0, cap_ = 0;
};

// A group: `d`-delimited `contents`, its delimiters at `span`; on its own,
// or appended to `out`.
TokenStream group(Delimiter d, const TokenStream& contents, Span span);
void append_group(TokenStream& out, Delimiter d, const TokenStream& contents, Span span);

// Visits `ts` in source order: `leaf(token)` for every token that is not a
// delimiter, `open(token)` at a group's Open token, `close(token)` at its
// Close token.
template <class Leaf, class Open, class Close>
void walk(const TokenStream& ts, Leaf&& leaf, Open&& open, Close&& close) {
  for (const Token& t : ts) {
    if (t.kind == Token::Kind::Open)
      open(t);
    else if (t.kind == Token::Kind::Close)
      close(t);
    else
      leaf(t);
  }
}

// Appends `b` to `a`, growing `a` geometrically, so that a generator
// appending one arm per variant stays linear in the number of variants.
inline void extend(TokenStream& a, const TokenStream& b) { a.append(b.data(), b.size()); }
// The same for a stream no one reads after: an empty `a` takes it over, and
// a much longer one takes `a` in front of it, within its own array.
void extend(TokenStream& a, TokenStream&& b);
// Whether a stream of `from` tokens that no one reads after, appended to
// one of `into`, becomes the array (the `into` tokens moved in front)
// rather than being copied: only a long list after a much shorter head.
inline bool takes_over(std::size_t into, std::size_t from) {
  return from >= 256 && into * 8 <= from;
}

// Canonical text: tokens separated by single blanks, a joint punctuation
// glued to the punctuation (or lifetime name) after it, groups written with
// their delimiters, `( )` when empty; an invisible group prints its contents.
String to_text(const TokenStream& ts);
String to_text(const Token& t);

// Canonical text with every token followed by `@` and its span as printed
// by `span_name(Span) -> String` (the expand tool's --spans mode).
// A group's span is shown on its closing delimiter.
struct SpanNamer {
  virtual ~SpanNamer() = default;
  virtual String name(Span s) const = 0;
};
String to_text_with_span_namer(const TokenStream& ts, const SpanNamer& namer);
template <class F>
String to_text_with_spans(const TokenStream& ts, const F& span_name) {
  struct Adapter final : SpanNamer {
    const F& f;
    explicit Adapter(const F& fn) : f(fn) {}
    String name(Span s) const override { return f(s); }
  };
  return to_text_with_span_namer(ts, Adapter(span_name));
}

// Escapes a string value as a Rust string literal, quotes included.
String quote_string(Str value);

}  // namespace fw
