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
#include <string>
#include <string_view>

#include "tokens/vec.h"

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

struct TokenTree;

// A token's text. Short text is stored inline, the text of a template (a
// string literal, `fixed`) is pointed at, and only long computed text is
// on the heap, so that copying and freeing a token costs a few stores.
class Text {
 public:
  static constexpr std::uint32_t kInline = 16;

  Text() { s_.ptr = ""; }
  Text(std::string_view s);  // copies `s`
  // Points at `s`, which must outlive every copy: the text of a literal.
  static Text fixed(std::string_view s) {
    Text t;
    t.s_.ptr = s.data();
    t.n_ = static_cast<std::uint32_t>(s.size());
    return t;
  }
  static Text of_char(char c) {
    Text t;
    t.s_.buf[0] = c;
    t.n_ = 1;
    t.mode_ = Mode::Inline;
    return t;
  }
  Text(const Text& o) : s_(o.s_), n_(o.n_), mode_(o.mode_) {
    if (mode_ == Mode::Heap) copy_heap();
  }
  Text(Text&& o) noexcept : s_(o.s_), n_(o.n_), mode_(o.mode_) { o.reset(); }
  Text& operator=(const Text& o) {
    if (this != &o) *this = Text(o);
    return *this;
  }
  Text& operator=(Text&& o) noexcept {
    if (this != &o) {
      if (mode_ == Mode::Heap) release();
      s_ = o.s_;
      n_ = o.n_;
      mode_ = o.mode_;
      o.reset();
    }
    return *this;
  }
  ~Text() {
    if (mode_ == Mode::Heap) release();
  }

  const char* data() const { return mode_ == Mode::Inline ? s_.buf : s_.ptr; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  char operator[](std::size_t i) const { return data()[i]; }
  std::string_view view() const { return std::string_view(data(), n_); }
  operator std::string_view() const { return view(); }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  enum class Mode : std::uint8_t { Fixed, Inline, Heap };
  union Storage {
    const char* ptr;  // Fixed, Heap
    char buf[kInline];
  };
  void copy_heap();
  void release();
  void reset() {
    s_.ptr = "";
    n_ = 0;
    mode_ = Mode::Fixed;
  }

  Storage s_;
  std::uint32_t n_ = 0;
  Mode mode_ = Mode::Fixed;
};

// A sequence of token trees, owning them. Not a Vec: copying and
// freeing walk nested groups with a work list (a tree as deep as the
// user's input must not recurse), and growing moves trees without
// rebuilding them.
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(std::initializer_list<TokenTree> trees);
  TokenStream(const TokenTree* first, const TokenTree* last);
  TokenStream(const TokenStream& other);
  TokenStream(TokenStream&& other) noexcept
      : data_(other.data_), size_(other.size_), cap_(other.cap_) {
    other.data_ = nullptr;
    other.size_ = other.cap_ = 0;
  }
  TokenStream& operator=(const TokenStream& other);
  TokenStream& operator=(TokenStream&& other) noexcept;
  ~TokenStream() {
    if (data_) release();
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  TokenTree* data() { return data_; }
  const TokenTree* data() const { return data_; }
  // Defined after TokenTree, which they need complete.
  inline TokenTree& operator[](std::size_t i);
  inline const TokenTree& operator[](std::size_t i) const;
  inline TokenTree& front();
  inline const TokenTree& front() const;
  inline TokenTree& back();
  inline const TokenTree& back() const;
  TokenTree* begin() { return data_; }
  inline TokenTree* end();
  const TokenTree* begin() const { return data_; }
  inline const TokenTree* end() const;

  void reserve(std::size_t n);
  inline void push_back(TokenTree&& t);
  void push_back(const TokenTree& t);

 private:
  friend void extend(TokenStream& a, const TokenStream& b);
  friend void extend(TokenStream& a, TokenStream&& b);
  void grow(std::size_t need);  // geometrically, to at least `need`
  void release();
  void copy_from(const TokenStream& other);

  TokenTree* data_ = nullptr;
  std::uint32_t size_ = 0, cap_ = 0;
};

// One token tree. A plain struct rather than a variant: the kinds share most
// fields, and flat data is easy to copy, compare and hand across the ABI.
struct TokenTree {
  enum class Kind : std::uint8_t { Group, Ident, Punct, Literal };
  // How a literal is to be made by the host: from its source text, from a
  // string value (escaped by the host), or as an unsuffixed integer.
  enum class LitForm : std::uint8_t { Source, StringValue, Unsuffixed };

  Kind kind = Kind::Ident;
  bool raw = false;                       // Ident only
  Spacing spacing = Spacing::Alone;       // Punct only
  LitForm lit_form = LitForm::Source;     // Literal only
  Delimiter delimiter = Delimiter::None;  // Group only
  Span span;                              // for a group: the span of the whole group
  Span span_open, span_close;             // Group only (input side)
  // Ident: its text without `r#`; Punct: one character; Literal: source
  // text (Source), the unescaped value (StringValue) or decimal digits.
  Text text;
  TokenStream stream;  // Group only

  TokenTree() = default;

  static TokenTree ident(std::string_view text, Span span, bool raw = false);
  static TokenTree ident(Text text, Span span, bool raw = false);
  static TokenTree punct(char c, Spacing spacing, Span span);
  static TokenTree literal(std::string_view source, Span span);
  static TokenTree literal(Text source, Span span);
  static TokenTree string_lit(std::string_view value, Span span);
  static TokenTree unsuffixed(std::uint64_t value, Span span);
  static TokenTree group(Delimiter d, TokenStream stream, Span span);

  bool is_ident(std::string_view t) const { return kind == Kind::Ident && !raw && text == t; }
  bool is_punct(char c) const { return kind == Kind::Punct && text.size() == 1 && text[0] == c; }

  // The literal's source text as the host would print it.
  std::string literal_source() const;

 private:
  // What the factories build on: the fields every kind has.
  TokenTree(Kind k, Text t, Span s) : kind(k), span(s), text(std::move(t)) {}
};

inline TokenTree& TokenStream::operator[](std::size_t i) { return data_[i]; }
inline const TokenTree& TokenStream::operator[](std::size_t i) const { return data_[i]; }
inline TokenTree& TokenStream::front() { return data_[0]; }
inline const TokenTree& TokenStream::front() const { return data_[0]; }
inline TokenTree& TokenStream::back() { return data_[size_ - 1]; }
inline const TokenTree& TokenStream::back() const { return data_[size_ - 1]; }
inline TokenTree* TokenStream::end() { return data_ + size_; }
inline const TokenTree* TokenStream::end() const { return data_ + size_; }

inline void TokenStream::push_back(TokenTree&& t) {
  if (size_ == cap_) grow(size_ + 1);
  new (data_ + size_) TokenTree(std::move(t));
  ++size_;
}

// Visits `ts` in source order with an explicit stack, so that nesting
// depth never costs call stack: `leaf(tree)` for every token that is not a
// group, `open(group)` before a group's contents, `close(group)` after them.
// One type of frame for every walk, so that its stack is instantiated once.
struct WalkFrame {
  const TokenStream* ts;
  std::size_t i;
  const TokenTree* group;
};

template <class Leaf, class Open, class Close>
void walk(const TokenStream& ts, Leaf&& leaf, Open&& open, Close&& close) {
  Vec<WalkFrame> stack;
  stack.push_back({&ts, 0, nullptr});
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    if (f.i == f.ts->size()) {
      const TokenTree* g = f.group;
      stack.pop_back();
      if (g) close(*g);
      continue;
    }
    const TokenTree& t = (*f.ts)[f.i++];
    if (t.kind != TokenTree::Kind::Group) {
      leaf(t);
      continue;
    }
    open(t);
    stack.push_back({&t.stream, 0, &t});
  }
}

// Appends `b` to `a`, growing `a` geometrically, so that a generator
// appending one arm per variant stays linear in the number of variants.
void extend(TokenStream& a, const TokenStream& b);
void extend(TokenStream& a, TokenStream&& b);

// Canonical text: tokens separated by single blanks, a joint punctuation
// glued to the punctuation (or lifetime name) after it, groups written with
// their delimiters, `( )` when empty; an invisible group prints its contents.
std::string to_text(const TokenStream& ts);
std::string to_text(const TokenTree& tt);

// Canonical text with every token followed by `@` and its span as printed
// by `span_name(Span) -> std::string` (the expand tool's --spans mode).
// A group's span is shown on its closing delimiter.
struct SpanNamer {
  virtual ~SpanNamer() = default;
  virtual std::string name(Span s) const = 0;
};
std::string to_text_with_span_namer(const TokenStream& ts, const SpanNamer& namer);
template <class F>
std::string to_text_with_spans(const TokenStream& ts, const F& span_name) {
  struct Adapter final : SpanNamer {
    const F& f;
    explicit Adapter(const F& fn) : f(fn) {}
    std::string name(Span s) const override { return f(s); }
  };
  return to_text_with_span_namer(ts, Adapter(span_name));
}

// Escapes a string value as a Rust string literal, quotes included.
std::string quote_string(std::string_view value);

}  // namespace fw
