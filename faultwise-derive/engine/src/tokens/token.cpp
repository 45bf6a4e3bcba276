#include "tokens/token.h"

#include <cstring>
#include <utility>

namespace fw {

Text::Text(std::string_view s) : n_(static_cast<std::uint32_t>(s.size())) {
  if (s.size() <= kInline) {
    mode_ = Mode::Inline;
    if (!s.empty()) std::memcpy(s_.buf, s.data(), s.size());  // an empty view may hold null
    return;
  }
  char* p = new char[s.size()];
  std::memcpy(p, s.data(), s.size());
  s_.ptr = p;
  mode_ = Mode::Heap;
}

void Text::copy_heap() {
  char* p = new char[n_];
  std::memcpy(p, s_.ptr, n_);
  s_.ptr = p;
}

void Text::release() { delete[] s_.ptr; }

}  // namespace fw

namespace fw::token_detail {
namespace {

// The block of a stream, taken over from it.
struct Block {
  TokenTree* data;
  std::uint32_t size;
};

// A tree with everything but the contents of its group.
TokenTree shallow_copy(const TokenTree& from) {
  TokenTree t;
  t.kind = from.kind;
  t.raw = from.raw;
  t.spacing = from.spacing;
  t.lit_form = from.lit_form;
  t.delimiter = from.delimiter;
  t.span = from.span;
  t.span_open = from.span_open;
  t.span_close = from.span_close;
  t.text = from.text;
  return t;
}

}  // namespace
}  // namespace fw::token_detail

namespace fw {

TokenStream::TokenStream(std::initializer_list<TokenTree> trees)
    : TokenStream(trees.begin(), trees.end()) {}

TokenStream::TokenStream(const TokenTree* first, const TokenTree* last) {
  reserve(static_cast<std::size_t>(last - first));
  for (; first != last; ++first) push_back(TokenTree(*first));
}

TokenStream::TokenStream(const TokenStream& other) {
  if (!other.empty()) copy_from(other);
}

TokenStream& TokenStream::operator=(const TokenStream& other) {
  if (this != &other) *this = TokenStream(other);
  return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    if (data_) release();
    data_ = other.data_;
    size_ = other.size_;
    cap_ = other.cap_;
    other.data_ = nullptr;
    other.size_ = other.cap_ = 0;
  }
  return *this;
}

void TokenStream::copy_from(const TokenStream& other) {
  // Each pending pair is a group's stream still to be filled from its
  // source; a stream is reserved before any of its elements is queued, so
  // the queued pointers into it stay valid. Built aside, so that a failed
  // allocation leaves a whole tree to free.
  TokenStream root;
  struct Pending {
    TokenStream* to;
    const TokenStream* from;
  };
  Vec<Pending> work;
  TokenStream* to = &root;
  const TokenStream* from = &other;
  for (;;) {
    to->reserve(from->size_);
    for (const TokenTree& t : *from) {
      to->push_back(token_detail::shallow_copy(t));
      if (!t.stream.empty()) work.push_back({&to->back().stream, &t.stream});
    }
    if (work.empty()) break;
    to = work.back().to;
    from = work.back().from;
    work.pop_back();
  }
  *this = std::move(root);
}

void TokenStream::reserve(std::size_t n) {
  if (n <= cap_) return;
  if (n > UINT32_MAX) throw std::bad_alloc();
  TokenTree* fresh = static_cast<TokenTree*>(::operator new(n * sizeof(TokenTree)));
  // A moved-from tree holds nothing, so the old block is freed without
  // running destructors.
  for (std::uint32_t i = 0; i < size_; ++i) new (fresh + i) TokenTree(std::move(data_[i]));
  ::operator delete(data_);
  data_ = fresh;
  cap_ = static_cast<std::uint32_t>(n);
}

void TokenStream::grow(std::size_t need) {
  std::size_t twice = 2 * static_cast<std::size_t>(cap_);
  reserve(need > twice ? need : twice < 8 ? 8 : twice);
}

void TokenStream::push_back(const TokenTree& t) { push_back(TokenTree(t)); }

void TokenStream::release() {
  // Nested streams are taken out of their trees before the trees are
  // destroyed, so no destructor recurses.
  Vec<token_detail::Block> work;
  token_detail::Block b{data_, size_};
  data_ = nullptr;
  size_ = cap_ = 0;
  for (;;) {
    for (std::uint32_t i = 0; i < b.size; ++i) {
      TokenStream& inner = b.data[i].stream;
      if (inner.data_) {
        work.push_back({inner.data_, inner.size_});
        inner.data_ = nullptr;
        inner.size_ = inner.cap_ = 0;
      }
      b.data[i].~TokenTree();
    }
    ::operator delete(b.data);
    if (work.empty()) break;
    b = work.back();
    work.pop_back();
  }
}

TokenTree TokenTree::ident(std::string_view text, Span span, bool raw) {
  return ident(Text(text), span, raw);
}

TokenTree TokenTree::ident(Text text, Span span, bool raw) {
  TokenTree t(Kind::Ident, std::move(text), span);
  t.raw = raw;
  return t;
}

TokenTree TokenTree::punct(char c, Spacing spacing, Span span) {
  TokenTree t(Kind::Punct, Text::of_char(c), span);
  t.spacing = spacing;
  return t;
}

TokenTree TokenTree::literal(std::string_view source, Span span) {
  return literal(Text(source), span);
}

TokenTree TokenTree::literal(Text source, Span span) {
  return TokenTree(Kind::Literal, std::move(source), span);
}

TokenTree TokenTree::string_lit(std::string_view value, Span span) {
  TokenTree t = literal(value, span);
  t.lit_form = LitForm::StringValue;
  return t;
}

TokenTree TokenTree::unsuffixed(std::uint64_t value, Span span) {
  char digits[20];
  char* p = digits + sizeof digits;
  do *--p = static_cast<char>('0' + value % 10);
  while ((value /= 10) != 0);
  TokenTree t =
      literal(std::string_view(p, static_cast<std::size_t>(digits + sizeof digits - p)), span);
  t.lit_form = LitForm::Unsuffixed;
  return t;
}

TokenTree TokenTree::group(Delimiter d, TokenStream stream, Span span) {
  TokenTree t;
  t.kind = Kind::Group;
  t.delimiter = d;
  t.stream = std::move(stream);
  t.span = t.span_open = t.span_close = span;
  return t;
}

std::string TokenTree::literal_source() const {
  if (lit_form == LitForm::StringValue) return quote_string(text);
  return std::string(text.view());
}

void extend(TokenStream& a, const TokenStream& b) {
  if (&a == &b) {
    extend(a, TokenStream(b));
    return;
  }
  if (a.size() + b.size() > a.capacity()) a.grow(a.size() + b.size());
  for (const TokenTree& t : b) a.push_back(TokenTree(t));
}

void extend(TokenStream& a, TokenStream&& b) {
  if (a.empty()) {
    a = std::move(b);
    return;
  }
  if (a.size() + b.size() > a.capacity()) a.grow(a.size() + b.size());
  for (TokenTree& t : b) a.push_back(std::move(t));
  b = TokenStream();
}

std::string quote_string(std::string_view value) {
  std::string out = "\"";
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

// Iterative printer: groups are walked with an explicit stack so that deep
// nesting cannot exhaust the call stack.
struct Printer {
  const SpanNamer* span_name = nullptr;
  std::string out;
  bool glue_next = false;  // previous token was a joint punctuation
  bool prev_quote = false;

  void sep(const TokenTree& next) {
    if (out.empty()) return;
    bool glue = glue_next && (next.kind == TokenTree::Kind::Punct ||
                              (prev_quote && next.kind == TokenTree::Kind::Ident));
    if (!glue) out += ' ';
  }

  void tag(Span s) {
    if (span_name) {
      out += '@';
      out += span_name->name(s);
    }
  }

  void leaf(const TokenTree& t) {
    sep(t);
    switch (t.kind) {
      case TokenTree::Kind::Ident:
        if (t.raw) out += "r#";
        out += t.text;
        break;
      case TokenTree::Kind::Punct: out += t.text; break;
      case TokenTree::Kind::Literal: out += t.literal_source(); break;
      case TokenTree::Kind::Group: break;
    }
    tag(t.span);
    glue_next = t.kind == TokenTree::Kind::Punct && t.spacing == Spacing::Joint;
    prev_quote = t.is_punct('\'');
  }

  void run(const TokenStream& root) {
    walk(
        root, [&](const TokenTree& t) { leaf(t); },
        [&](const TokenTree& g) {
          if (g.delimiter != Delimiter::None) {
            if (!out.empty()) out += ' ';
            out += open_of(g.delimiter);
          }
          glue_next = prev_quote = false;
        },
        [&](const TokenTree& g) {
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

std::string to_text(const TokenStream& ts) {
  token_detail::Printer p;
  p.run(ts);
  return p.out;
}

std::string to_text(const TokenTree& tt) { return to_text(TokenStream{tt}); }

std::string to_text_with_span_namer(const TokenStream& ts, const SpanNamer& namer) {
  token_detail::Printer p;
  p.span_name = &namer;
  p.run(ts);
  return p.out;
}

}  // namespace fw
