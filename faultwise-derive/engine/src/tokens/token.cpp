#include "tokens/token.h"

namespace fw {

namespace {

// Everything but the contents of a group.
void copy_node(TokenTree& to, const TokenTree& from) {
  to.kind = from.kind;
  to.text = from.text;
  to.span = from.span;
  to.raw = from.raw;
  to.spacing = from.spacing;
  to.lit_form = from.lit_form;
  to.delimiter = from.delimiter;
  to.span_open = from.span_open;
  to.span_close = from.span_close;
}

}  // namespace

TokenTree::TokenTree(const TokenTree& other) {
  copy_node(*this, other);
  if (other.stream.empty()) return;
  // Each pending pair is a group's stream still to be filled from its
  // source; a stream is reserved before any of its elements is queued, so
  // the queued pointers into it stay valid.
  std::vector<std::pair<TokenStream*, const TokenStream*>> work{{&stream, &other.stream}};
  while (!work.empty()) {
    auto [to, from] = work.back();
    work.pop_back();
    to->reserve(from->size());
    for (const TokenTree& t : *from) {
      to->emplace_back();
      copy_node(to->back(), t);
      if (!t.stream.empty()) work.emplace_back(&to->back().stream, &t.stream);
    }
  }
}

TokenTree& TokenTree::operator=(const TokenTree& other) {
  if (this != &other) *this = TokenTree(other);
  return *this;
}

TokenTree::~TokenTree() {
  if (stream.empty()) return;
  std::vector<TokenStream> work;
  work.push_back(std::move(stream));
  while (!work.empty()) {
    TokenStream ts = std::move(work.back());
    work.pop_back();
    for (TokenTree& t : ts)
      if (!t.stream.empty()) work.push_back(std::move(t.stream));
  }
}

TokenTree TokenTree::ident(std::string_view text, Span span, bool raw) {
  TokenTree t;
  t.kind = Kind::Ident;
  t.text = std::string(text);
  t.span = span;
  t.raw = raw;
  return t;
}

TokenTree TokenTree::punct(char c, Spacing spacing, Span span) {
  TokenTree t;
  t.kind = Kind::Punct;
  t.text = std::string(1, c);
  t.spacing = spacing;
  t.span = span;
  return t;
}

TokenTree TokenTree::literal(std::string_view source, Span span) {
  TokenTree t;
  t.kind = Kind::Literal;
  t.text = std::string(source);
  t.span = span;
  return t;
}

TokenTree TokenTree::string_lit(std::string_view value, Span span) {
  TokenTree t = literal(value, span);
  t.lit_form = LitForm::StringValue;
  return t;
}

TokenTree TokenTree::unsuffixed(std::uint64_t value, Span span) {
  TokenTree t = literal(std::to_string(value), span);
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
  return text;
}

void extend(TokenStream& a, const TokenStream& b) { a.insert(a.end(), b.begin(), b.end()); }

void extend(TokenStream& a, TokenStream&& b) {
  if (a.empty()) {
    a = std::move(b);
    return;
  }
  // A range insert grows the vector geometrically and moves each tree once.
  a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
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

std::string to_text(const TokenStream& ts) {
  Printer p;
  p.run(ts);
  return p.out;
}

std::string to_text(const TokenTree& tt) { return to_text(TokenStream{tt}); }

std::string to_text_with_span_namer(const TokenStream& ts, const SpanNamer& namer) {
  Printer p;
  p.span_name = &namer;
  p.run(ts);
  return p.out;
}

}  // namespace fw
