#include "tokens/buffer.h"

namespace fw {

void Buffer::push_ident(std::string_view text, bool raw, Span span) {
  Entry e;
  e.kind = Entry::Kind::Ident;
  e.text = std::string(text);
  e.raw = raw;
  e.span = span;
  entries_.push_back(std::move(e));
}

void Buffer::push_punct(char c, Spacing spacing, Span span) {
  Entry e;
  e.kind = Entry::Kind::Punct;
  e.text = std::string(1, c);
  e.spacing = spacing;
  e.span = span;
  entries_.push_back(std::move(e));
}

void Buffer::push_literal(std::string_view source, Span span) {
  Entry e;
  e.kind = Entry::Kind::Literal;
  e.text = std::string(source);
  e.span = span;
  entries_.push_back(std::move(e));
}

void Buffer::push_open(Delimiter d, Span whole, Span open, Span close) {
  Entry e;
  e.kind = Entry::Kind::Open;
  e.delimiter = d;
  e.span = whole;
  e.span_open = open;
  e.span_close = close;
  open_stack_.push_back(size());
  entries_.push_back(std::move(e));
}

void Buffer::push_close() {
  Entry e;
  e.kind = Entry::Kind::Close;
  if (open_stack_.empty()) {
    e.match = UINT32_MAX;  // reported by finish()
  } else {
    std::uint32_t o = open_stack_.back();
    open_stack_.pop_back();
    e.match = o;
    e.delimiter = entries_[o].delimiter;
    e.span = entries_[o].span;
    e.span_open = entries_[o].span_open;
    e.span_close = entries_[o].span_close;
    entries_[o].match = size();
  }
  entries_.push_back(std::move(e));
}

bool Buffer::finish() {
  bool ok = open_stack_.empty();
  for (const Entry& e : entries_)
    if (e.kind == Entry::Kind::Close && e.match == UINT32_MAX) ok = false;
  Entry end;
  end.kind = Entry::Kind::End;
  entries_.push_back(std::move(end));
  return ok;
}

Box<Buffer> Buffer::from_stream(const TokenStream& ts) {
  auto buf = Box<Buffer>::make();
  walk(
      ts,
      [&](const TokenTree& t) {
        switch (t.kind) {
          case TokenTree::Kind::Ident: buf->push_ident(t.text, t.raw, t.span); break;
          case TokenTree::Kind::Punct: buf->push_punct(t.text[0], t.spacing, t.span); break;
          case TokenTree::Kind::Literal: buf->push_literal(t.literal_source(), t.span); break;
          case TokenTree::Kind::Group: break;
        }
      },
      [&](const TokenTree& g) { buf->push_open(g.delimiter, g.span, g.span_open, g.span_close); },
      [&](const TokenTree&) { buf->push_close(); });
  buf->finish();
  return buf;
}

TokenTree Buffer::tree(std::uint32_t i) const {
  TokenStream one = stream(i, skip(i));
  return std::move(one.front());
}

// How many token trees [begin, end) holds at its top level.
std::uint32_t Buffer::count_trees(std::uint32_t begin, std::uint32_t end) const {
  std::uint32_t n = 0;
  for (std::uint32_t i = begin; i < end && i < size(); i = skip(i)) ++n;
  return n;
}

TokenStream Buffer::stream(std::uint32_t begin, std::uint32_t end) const {
  // Each stream is sized before it is filled: every tree is counted once by
  // its parent, so sizing costs one more pass, not a reallocation per tree.
  TokenStream root;
  root.reserve(count_trees(begin, end));
  Vec<TokenStream*> stack{&root};
  for (std::uint32_t i = begin; i < end && i < size(); ++i) {
    const Entry& e = entries_[i];
    TokenStream& cur = *stack.back();
    switch (e.kind) {
      case Entry::Kind::Ident: cur.push_back(TokenTree::ident(e.text, e.span, e.raw)); break;
      case Entry::Kind::Punct: cur.push_back(TokenTree::punct(e.text[0], e.spacing, e.span)); break;
      case Entry::Kind::Literal: cur.push_back(TokenTree::literal(e.text, e.span)); break;
      case Entry::Kind::Open: {
        TokenTree g = TokenTree::group(e.delimiter, {}, e.span);
        g.span_open = e.span_open;
        g.span_close = e.span_close;
        g.stream.reserve(count_trees(i + 1, e.match));
        cur.push_back(std::move(g));
        stack.push_back(&cur.back().stream);
        break;
      }
      case Entry::Kind::Close:
        if (stack.size() > 1) stack.pop_back();
        break;
      case Entry::Kind::End: break;
    }
  }
  return root;
}

TokenStream Range::tokens() const {
  if (!buf || empty()) return {};
  return buf->stream(begin, end);
}

Span Range::first_span() const {
  if (!buf || empty()) return Span::call_site();
  return (*buf)[begin].span;
}

Span Range::last_span() const {
  if (!buf || empty()) return Span::call_site();
  const Entry& e = (*buf)[end - 1];
  return e.span;  // a Close entry carries its group's whole span
}

}  // namespace fw
