/*
 * Stores token trees as flat arrays of plain data, keeps their text in per-thread arenas and
 * prints streams as text. A `Text` points at a static table for a single byte and copies longer
 * text into the innermost current `TextArena`, so tokens holding such text must not be read once
 * that arena is gone. Streams then move tokens with memcpy, without touching their text. The
 * printer walks a finished stream once, deciding each blank from the token before.
 */
#include "tokens/token.h"

#include <cstring>
#include <type_traits>

namespace fw {

static_assert(std::is_trivially_copyable_v<Token>, "streams copy tokens with memcpy");
static_assert(sizeof(Token) <= 32, "a token is copied wherever a stream is");

}  // namespace fw

namespace fw::token_detail {
namespace {

// Every character, so that a one-character text is pointed at, not copied.
struct CharTable {
  char c[256];
  constexpr CharTable() : c() {
    for (int i = 0; i < 256; ++i) c[i] = static_cast<char>(i);
  }
};
constexpr CharTable kChars;

constexpr std::size_t kChunkBytes = 16 * 1024;

thread_local TextArena* current_arena = nullptr;

}  // namespace
}  // namespace fw::token_detail

namespace fw {

TextArena::TextArena() : previous_(token_detail::current_arena), current_(true) {
  token_detail::current_arena = this;
}

// Arenas on one thread must be destroyed in reverse order of creation, since each puts back the
// one that was current when it was made. The thread's own arena never became current and leaves
// the pointer alone.
TextArena::~TextArena() {
  if (current_) token_detail::current_arena = previous_;
  while (chunks_) {
    // The link lies inside the chunk, so it is read before the chunk is freed.
    Chunk* next = chunks_->next;
    ::operator delete(chunks_);
    chunks_ = next;
  }
}

const char* TextArena::copy(Str s) {
  if (TextArena* a = token_detail::current_arena) return a->store(s);
  thread_local TextArena thread_own{Unlisted{}};
  return thread_own.store(s);
}

const char* TextArena::store(Str s) {
  if (s.size() > left_) {
    // Over 4096 bytes, a text gets a chunk of exactly its size. With 100 bytes left, a text of
    // 5000 leaves those 100 usable, while one of 200 opens a new 16384-byte chunk and abandons
    // them.
    const std::size_t bytes =
        s.size() > token_detail::kChunkBytes / 4 ? s.size() : token_detail::kChunkBytes;
    auto* chunk = static_cast<Chunk*>(::operator new(sizeof(Chunk) + bytes));
    chunk->next = chunks_;
    // The list serves only for freeing, so its head need not be the chunk `free_` points into.
    chunks_ = chunk;
    char* text = reinterpret_cast<char*>(chunk + 1);
    if (bytes == s.size()) {  // a long text gets a chunk of its own; the current one stays
      std::memcpy(text, s.data(), s.size());
      return text;
    }
    free_ = text;
    left_ = bytes;
  }
  char* p = free_;
  std::memcpy(p, s.data(), s.size());
  free_ += s.size();
  left_ -= s.size();
  return p;
}

// Empty text keeps the default pointer to "", so neither it nor a single byte takes arena space.
// An arena copy has no terminating NUL: the length must travel with it.
Text::Text(Str s) : n_(static_cast<std::uint32_t>(s.size())) {
  if (s.size() == 1)
    p_ = &token_detail::kChars.c[static_cast<unsigned char>(s[0])];
  else if (!s.empty())
    p_ = TextArena::copy(s);
}

Text Text::of_char(char c) {
  // Without the cast, a byte from 0x80 up would be a negative index where char is signed.
  return fixed(Str(&token_detail::kChars.c[static_cast<unsigned char>(c)], 1));
}

TokenStream::TokenStream(std::initializer_list<Token> tokens)
    : TokenStream(tokens.begin(), tokens.end()) {}

TokenStream::TokenStream(const Token* first, const Token* last) {
  append(first, static_cast<std::size_t>(last - first));
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    ::operator delete(data_);
    data_ = other.data_;
    size_ = other.size_;
    cap_ = other.cap_;
    // Emptied so that the destructor of `other` does not free the array taken over here.
    other.data_ = nullptr;
    other.size_ = other.cap_ = 0;
  }
  return *this;
}

// Allocates exactly `n` slots and never shrinks. Pointers into the stream are invalid after it
// grows.
void TokenStream::reserve(std::size_t n) {
  if (n <= cap_) return;
  if (n > UINT32_MAX) throw std::bad_alloc();
  Token* fresh = static_cast<Token*>(::operator new(n * sizeof(Token)));
  if (size_) std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(Token));
  ::operator delete(data_);
  data_ = fresh;
  cap_ = static_cast<std::uint32_t>(n);
}

void TokenStream::grow(std::size_t need) {
  std::size_t twice = 2 * static_cast<std::size_t>(cap_);
  // From no capacity, needing 1 gives 8; from 8, needing 9 gives 16 and needing 40 gives 40.
  reserve(need > twice ? need : twice < 8 ? 8 : twice);
}

void TokenStream::append(const Token* first, std::size_t n) {
  if (n == 0) return;
  if (size_ + n > cap_) {
    // `first` may point into this stream: find it again after growing.
    const bool inside = first >= data_ && first < data_ + size_;
    const std::size_t offset = inside ? static_cast<std::size_t>(first - data_) : 0;
    grow(size_ + n);
    if (inside) first = data_ + offset;
  }
  std::memmove(static_cast<void*>(data_ + size_), first, n * sizeof(Token));
  size_ += static_cast<std::uint32_t>(n);
}

// `first` must not lie in this stream: the in-place branch shifts the tokens before it reads
// `first`. `more` counts towards capacity only, not size. With 300 tokens in 512 slots, 10 in
// front shift the 300 up by 10; with only 300 slots, a fresh array of 600 is made.
void TokenStream::prepend(const Token* first, std::size_t n, std::size_t more) {
  const std::size_t need = size_ + n + more;
  if (need > UINT32_MAX) throw std::bad_alloc();
  if (need > cap_) {
    const std::size_t cap = need > 2 * std::size_t{cap_} ? need : 2 * std::size_t{cap_};
    Token* fresh = static_cast<Token*>(::operator new(cap * sizeof(Token)));
    if (n) std::memcpy(static_cast<void*>(fresh), first, n * sizeof(Token));
    if (size_) std::memcpy(static_cast<void*>(fresh + n), data_, size_ * sizeof(Token));
    ::operator delete(data_);
    data_ = fresh;
    cap_ = static_cast<std::uint32_t>(cap);
  } else if (n) {
    std::memmove(static_cast<void*>(data_ + n), data_, size_ * sizeof(Token));
    std::memcpy(static_cast<void*>(data_), first, n * sizeof(Token));
  }
  size_ += static_cast<std::uint32_t>(n);
}

// `i` must be below `size_`. Only nesting is counted, without comparing delimiter kinds: in `( a (
// b ) ) c`, starting at 0, depth reaches 2 at index 2 and 0 at index 5, so 6 is returned. A group
// that is not closed runs to the end of the stream.
std::size_t TokenStream::skip(std::size_t i) const {
  if (data_[i].kind != Token::Kind::Open) return i + 1;
  std::size_t depth = 0;
  for (std::size_t j = i; j < size_; ++j) {
    if (data_[j].kind == Token::Kind::Open)
      ++depth;
    else if (data_[j].kind == Token::Kind::Close && --depth == 0)
      return j + 1;
  }
  return size_;
}

void extend(TokenStream& a, TokenStream&& b) {
  if (a.empty()) {
    a = std::move(b);
  } else if (takes_over(a.size(), b.size())) {
    b.prepend(a.data(), a.size(), 0);
    a = std::move(b);
  } else {
    a.append(b.data(), b.size());
  }
}

TokenStream group(Delimiter d, const TokenStream& contents, Span span) {
  TokenStream out;
  // Two more for the delimiters, so the group is built in one allocation.
  out.reserve(contents.size() + 2);
  append_group(out, d, contents, span);
  return out;
}

// Grown by push_back and extend, geometrically: callers append one group
// after another.
void append_group(TokenStream& out, Delimiter d, const TokenStream& contents, Span span) {
  out.push_back(Token::open(d, span));
  extend(out, contents);
  out.push_back(Token::close(d, span));
}

Token Token::ident(Str text, Span span, bool raw) { return ident(Text(text), span, raw); }

// Keeps the pointer it is given, so a `Text` made once can serve many tokens without another copy.
Token Token::ident(Text text, Span span, bool raw) {
  Token t;
  t.text = text;
  t.span = span;
  t.kind = Kind::Ident;
  t.raw = raw;
  return t;
}

Token Token::punct(char c, Spacing spacing, Span span) {
  Token t;
  t.text = Text::of_char(c);
  t.span = span;
  t.kind = Kind::Punct;
  t.spacing = spacing;
  return t;
}

Token Token::literal(Str source, Span span) { return literal(Text(source), span); }

Token Token::literal(Text source, Span span) {
  Token t;
  t.text = source;
  t.span = span;
  t.kind = Kind::Literal;
  return t;
}

Token Token::string_lit(Str value, Span span) {
  Token t = literal(value, span);
  t.lit_form = LitForm::StringValue;
  return t;
}

Token Token::unsuffixed(std::uint64_t value, Span span) {
  char digits[20];
  // `digits` dies with this call, but `literal` takes a `Str` here and makes a `Text` that does
  // not point into the buffer.
  Token t = literal(decimal_into(value, digits), span);
  t.lit_form = LitForm::Unsuffixed;
  return t;
}

Token Token::open(Delimiter d, Span span) {
  Token t;
  t.span = span;
  t.kind = Kind::Open;
  t.delimiter = d;
  return t;
}

Token Token::close(Delimiter d, Span span) {
  Token t = open(d, span);
  t.kind = Kind::Close;
  return t;
}

String Token::literal_source() const {
  // Only a string value still needs quotes and escapes; the other forms already hold their final
  // text.
  if (lit_form == LitForm::StringValue) return quote_string(text);
  return String(text.view());
}

String quote_string(Str value) {
  String out = "\"";
  // Read as unsigned, so bytes from 0x80 up are not taken for control characters and UTF-8 text
  // passes through unchanged. A control byte without a short form is written in hex: 0x1b becomes
  // `\x1b`.
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace fw

namespace fw::token_detail {
namespace {

const char* open_of(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "(";
    case Delimiter::Brace: return "{";
    case Delimiter::Bracket: return "[";
    case Delimiter::None: return "";
  }
  return "";
}

const char* close_of(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return ")";
    case Delimiter::Brace: return "}";
    case Delimiter::Bracket: return "]";
    case Delimiter::None: return "";
  }
  return "";
}

// The printer: one loop over the flat stream, a group's Open and Close
// tokens printing its delimiters, so nesting costs no recursion.
struct Printer {
  // Null when spans are not to be printed.
  const SpanNamer* span_name = nullptr;
  String out;
  bool glue_next = false;  // previous token was a joint punctuation
  // Previous token was a `'`, which, if joint, also glues to an identifier: `'` and `a` print as
  // `'a`.
  bool prev_quote = false;

  // Joint `:` before `:` gives `::`, but a joint `-` before an identifier still gets a blank.
  void sep(const Token& next) {
    if (out.empty()) return;
    bool glue = glue_next && (next.kind == Token::Kind::Punct ||
                              (prev_quote && next.kind == Token::Kind::Ident));
    if (!glue) out += ' ';
  }

  void tag(Span s) {
    if (span_name) {
      out += '@';
      out += span_name->name(s);
    }
  }

  void leaf(const Token& t) {
    sep(t);
    switch (t.kind) {
      case Token::Kind::Ident:
        if (t.raw) out += "r#";
        out += t.text;
        break;
      case Token::Kind::Punct: out += t.text; break;
      case Token::Kind::Literal: out += t.literal_source(); break;
      case Token::Kind::Open:
      case Token::Kind::Close: break;
    }
    tag(t.span);
    // Set last, because `sep` above needs the flags left by the previous token.
    glue_next = t.kind == Token::Kind::Punct && t.spacing == Spacing::Joint;
    prev_quote = t.is_punct('\'');
  }

  void run(const TokenStream& root) {
    walk(
        root, [&](const Token& t) { leaf(t); },
        [&](const Token& g) {
          // An invisible group writes nothing here, yet the flags are still reset, so a joint
          // punctuation before it does not glue to its first token.
          if (g.delimiter != Delimiter::None) {
            if (!out.empty()) out += ' ';
            out += open_of(g.delimiter);
          }
          glue_next = prev_quote = false;
        },
        [&](const Token& g) {
          if (g.delimiter != Delimiter::None) {
            out += ' ';
            out += close_of(g.delimiter);
            tag(g.span);  // a group's span is shown on its closing delimiter
          }
          glue_next = prev_quote = false;
        });
  }
};

}  // namespace
}  // namespace fw::token_detail

namespace fw {

String to_text(const TokenStream& ts) {
  token_detail::Printer p;
  p.run(ts);
  return p.out;
}

String to_text(const Token& t) { return to_text(TokenStream{t}); }

String to_text_with_span_namer(const TokenStream& ts, const SpanNamer& namer) {
  token_detail::Printer p;
  // Only the address is kept, so `namer` has to live until `run` returns; a temporary passed by
  // the caller does.
  p.span_name = &namer;
  p.run(ts);
  return p.out;
}

}  // namespace fw
