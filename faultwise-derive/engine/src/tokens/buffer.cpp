/*
 * Turns tokens into the flat entry list and back again. The push functions append entries in
 * source order while a stack of open indexes links each Open to its Close, and `finish` then seals
 * the list with End. Going the other way, `append` rebuilds tokens from an index range, and the
 * `Range` accessors sit on top of that.
 */
#include "tokens/buffer.h"

namespace fw {

void Buffer::push_ident(Str text, bool raw, Span span) {
  Entry e;
  e.kind = Entry::Kind::Ident;
  e.text = String(text);
  e.raw = raw;
  e.span = span;
  entries_.push_back(std::move(e));
}

void Buffer::push_punct(char c, Spacing spacing, Span span) {
  Entry e;
  e.kind = Entry::Kind::Punct;
  e.text = String(1, c);
  e.spacing = spacing;
  e.span = span;
  entries_.push_back(std::move(e));
}

void Buffer::push_literal(Str source, Span span) {
  Entry e;
  e.kind = Entry::Kind::Literal;
  e.text = String(source);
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
  // Taken before the entry is added, `size()` is the index the Open is about to get.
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
    // The Close repeats the group's delimiter and spans, so `append` and `last_span` can read them
    // without following `match`.
    e.span = entries_[o].span;
    e.span_open = entries_[o].span_open;
    e.span_close = entries_[o].span_close;
    // `size()` is the index this Close will take, so it has to be read before the push below. For
    // `(a)` in an empty buffer the Open at 0 gets match 2, the Close at 2 gets match 0, and
    // `skip(0)` returns 3.
    entries_[o].match = size();
  }
  entries_.push_back(std::move(e));
}

bool Buffer::finish() {
  // A non-empty stack reveals unclosed Opens only; a stray Close leaves nothing on it, hence the
  // scan for its marker.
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
  buf->reserve(static_cast<std::uint32_t>(ts.size()));
  walk(
      ts,
      [&](const Token& t) {
        switch (t.kind) {
          case Token::Kind::Ident: buf->push_ident(t.text, t.raw, t.span); break;
          case Token::Kind::Punct: buf->push_punct(t.text[0], t.spacing, t.span); break;
          case Token::Kind::Literal: buf->push_literal(t.literal_source(), t.span); break;
          // Groups are added by the two callbacks below, which keep the open stack in step.
          case Token::Kind::Open:
          case Token::Kind::Close: break;
        }
      },
      [&](const Token& g) { buf->push_open(g.delimiter, g.span, g.span, g.span); },
      [&](const Token&) { buf->push_close(); });
  buf->finish();
  return buf;
}

void Buffer::push_range(const Buffer& from, std::uint32_t begin, std::uint32_t end) {
  for (std::uint32_t i = begin; i < end && i < from.size(); ++i) {
    const Entry& e = from[i];
    switch (e.kind) {
      // Replaying through the builders computes each `match` afresh for this buffer: a group at 5
      // to 7 in `from` lands at 0 to 2 in an empty one. A plain copy would keep the old indexes.
      case Entry::Kind::Ident: push_ident(e.text, e.raw, e.span); break;
      case Entry::Kind::Punct: push_punct(e.text[0], e.spacing, e.span); break;
      case Entry::Kind::Literal: push_literal(e.text, e.span); break;
      case Entry::Kind::Open: push_open(e.delimiter, e.span, e.span_open, e.span_close); break;
      case Entry::Kind::Close: push_close(); break;
      // Left out so that this buffer gets its End from its own `finish`.
      case Entry::Kind::End: break;
    }
  }
}

void Buffer::append(TokenStream& out, std::uint32_t begin, std::uint32_t end) const {
  if (end > size()) end = size();
  if (begin >= end) return;
  out.reserve(out.size() + (end - begin));
  // Whole trees are asked for; a range that cuts a group still yields
  // balanced tokens: a stray Close is dropped and a group left open is
  // closed at the end.
  std::uint32_t depth = 0;
  for (std::uint32_t i = begin; i < end; ++i) {
    const Entry& e = entries_[i];
    if (e.kind == Entry::Kind::Open) ++depth;
    // The decrement runs for Close entries only. At depth 0 it wraps the unsigned counter, so the
    // reset to 0 must follow.
    if (e.kind == Entry::Kind::Close && depth-- == 0) {
      depth = 0;
      continue;
    }
    Token t;
    t.span = e.span;
    switch (e.kind) {
      case Entry::Kind::Ident:
        t.kind = Token::Kind::Ident;
        t.text = Text(e.text);
        t.raw = e.raw;
        break;
      case Entry::Kind::Punct:
        t.kind = Token::Kind::Punct;
        t.text = Text::of_char(e.text[0]);
        t.spacing = e.spacing;
        break;
      case Entry::Kind::Literal:
        t.kind = Token::Kind::Literal;
        t.text = Text(e.text);
        break;
      case Entry::Kind::Open:
      case Entry::Kind::Close:
        t.kind = e.kind == Entry::Kind::Open ? Token::Kind::Open : Token::Kind::Close;
        t.delimiter = e.delimiter;
        break;
      case Entry::Kind::End: continue;
    }
    out.push_back(t);
  }
  // Innermost first: the open groups are the last unmatched Opens.
  std::uint32_t closed = 0;
  // `closed` counts Closes still waiting for their Open on the way back. For `( [ a ] {`, depth is
  // 2: `{` is closed first, `]` cancels `[`, then `(` is closed. A dropped Close is never reached,
  // since it was met at depth 0 and the open groups all start after it.
  for (std::uint32_t i = end; depth > 0 && i-- > begin;) {
    const Entry& e = entries_[i];
    if (e.kind == Entry::Kind::Close) ++closed;
    if (e.kind != Entry::Kind::Open) continue;
    if (closed > 0) {
      --closed;
      continue;
    }
    out.push_back(Token::close(e.delimiter, e.span));
    --depth;
  }
}

TokenStream Buffer::stream(std::uint32_t begin, std::uint32_t end) const {
  TokenStream out;
  append(out, begin, end);
  return out;
}

TokenStream Range::tokens() const {
  if (!buf || empty()) return {};
  return buf->stream(begin, end);
}

Span Range::first_span() const {
  if (!buf || empty()) return Span::call_site();
  // `begin` is used as it stands, without the clamping `append` does for `end`, so it must lie
  // inside the buffer.
  return (*buf)[begin].span;
}

Span Range::last_span() const {
  if (!buf || empty()) return Span::call_site();
  const Entry& e = (*buf)[end - 1];
  return e.span;  // a Close entry carries its group's whole span
}

}  // namespace fw
