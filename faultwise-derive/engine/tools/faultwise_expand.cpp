// faultwise-expand [--spans | --lines] [--no-provide] [FILE]: prints what
// `#[derive(Error)]` returns for every struct, enum or union in a Rust
// source file that carries it, in the canonical token text. With --spans
// every token is followed by its location (`@line:col`, `@call-site`); with
// --lines the text is laid out one statement, arm or item per line,
// indented by braces (joining the lines with single blanks gives the
// canonical text back), which is what the golden tests keep. The output is
// the one for a compiler with the `provide` API; --no-provide gives the one
// for a compiler without it (a stable one).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "derive/lib.h"
#include "tokens/lexer.h"

namespace {

using fw::Buffer;
using fw::Delimiter;
using fw::Entry;

bool is_punct(const Entry& e, char c) { return e.kind == Entry::Kind::Punct && e.text[0] == c; }
bool is_ident(const Entry& e, std::string_view t) {
  return e.kind == Entry::Kind::Ident && !e.raw && e.text == t;
}
bool is_open(const Entry& e, Delimiter d) {
  return e.kind == Entry::Kind::Open && e.delimiter == d;
}

// The index past an outer attribute `# [ ... ]` at `i`, or 0.
std::uint32_t attribute_end(const Buffer& b, std::uint32_t i) {
  if (i + 1 < b.end() && is_punct(b[i], '#') && is_open(b[i + 1], Delimiter::Bracket))
    return b[i + 1].match + 1;
  return 0;
}

// Whether the attribute at `i` is `#[derive(...)]` with `Error` (or a path
// ending in `Error`) in its list.
bool derives_error(const Buffer& b, std::uint32_t i) {
  std::uint32_t close = b[i + 1].match, list = i + 3;
  if (!is_ident(b[i + 2], "derive") || !is_open(b[list], Delimiter::Parenthesis) ||
      b[list].match + 1 != close)
    return false;
  const Entry* last = nullptr;  // last token of the current path
  for (std::uint32_t k = list + 1; k <= b[list].match; k = b.skip(k)) {
    if (k == b[list].match || is_punct(b[k], ',')) {
      if (last && is_ident(*last, "Error")) return true;
      last = nullptr;
    } else {
      last = &b[k];
    }
  }
  return false;
}

struct Item {
  std::uint32_t name, end;
};

// The struct, enum or union starting at `i` (after its attributes): through
// its brace body, or its `;` for unit and tuple structs.
std::optional<Item> find_item(const Buffer& b, std::uint32_t i) {
  if (is_ident(b[i], "pub")) {
    ++i;
    if (is_open(b[i], Delimiter::Parenthesis)) i = b.skip(i);
  }
  if (!is_ident(b[i], "struct") && !is_ident(b[i], "enum") && !is_ident(b[i], "union"))
    return std::nullopt;
  std::uint32_t name = i + 1;
  if (b[name].kind != Entry::Kind::Ident) return std::nullopt;
  // Angle depth keeps a brace in generics (`S<{ N }>`) from ending the item.
  int angle = 0;
  for (std::uint32_t q = name + 1, prev = name; q < b.end(); prev = q, q = b.skip(q)) {
    const Entry& e = b[q];
    if (e.kind == Entry::Kind::Close) break;
    if (angle == 0 && is_open(e, Delimiter::Brace)) return Item{name, b.skip(q)};
    if (angle == 0 && is_punct(e, ';')) return Item{name, q + 1};
    if (is_punct(e, '<')) ++angle;
    bool arrow = is_punct(b[prev], '-') && b[prev].spacing == fw::Spacing::Joint;
    if (is_punct(e, '>') && !arrow && angle > 0) --angle;
  }
  return std::nullopt;
}

// The canonical text laid out in lines: a brace group that holds another
// one or is long opens an indented block. Only blanks of the canonical text
// become line breaks.
class LineLayout {
 public:
  std::string run(const fw::TokenStream& ts) {
    block(ts, 0, ts.size(), 0);
    return out_;
  }

 private:
  static constexpr std::size_t kInlineBlock = 60;
  std::string out_;

  // Whether the tree at `i` (ending before `end`) is a brace group laid out
  // over lines: one holding a brace group, or too long for one line.
  static bool is_block(const fw::TokenStream& ts, std::size_t i, std::size_t end) {
    const fw::Token& t = ts[i];
    if (t.kind != fw::Token::Kind::Open || t.delimiter != Delimiter::Brace) return false;
    for (std::size_t k = i + 1; k + 1 < end; k = ts.skip(k)) {
      if (ts[k].kind == fw::Token::Kind::Open && ts[k].delimiter == Delimiter::Brace) return true;
    }
    return fw::to_text(fw::TokenStream(&ts[i], &ts[0] + end)).size() > kInlineBlock;
  }

  void newline(int indent) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(indent) * 4, ' ');
  }

  // Whether a line ends after the tree at `i` (ending before `end`, the
  // next tree's start): after `;` and `,` inside a block, and after a brace
  // group unless punctuation continues the expression (`{ .. } =>`,
  // `} = self`); an attribute starts a line.
  static bool ends_line(const fw::TokenStream& ts, std::size_t i, std::size_t end, int indent) {
    const fw::Token& t = ts[i];
    if (t.kind == fw::Token::Kind::Punct)
      return indent > 0 && t.spacing == fw::Spacing::Alone && (t.is_punct(';') || t.is_punct(','));
    if (t.kind != fw::Token::Kind::Open || t.delimiter != Delimiter::Brace) return false;
    if (end >= ts.size()) return true;
    const fw::Token& next = ts[end];
    return next.kind != fw::Token::Kind::Punct || next.is_punct('#');
  }

  // The trees of one block, [begin, end) of `ts`; the first line starts
  // where the text stands.
  void block(const fw::TokenStream& ts, std::size_t begin, std::size_t end, int indent) {
    std::size_t prev = end;
    for (std::size_t i = begin; i < end;) {
      const std::size_t next = ts.skip(i);
      const fw::Token& t = ts[i];
      if (prev != end) {
        if (ends_line(ts, prev, i, indent)) {
          newline(indent);
        } else {
          // The printer's rule: a joint punctuation glues to the
          // punctuation, or (a lifetime's quote) the name, after it.
          const fw::Token& p = ts[prev];
          bool glue = p.kind == fw::Token::Kind::Punct && p.spacing == fw::Spacing::Joint &&
                      (t.kind == fw::Token::Kind::Punct ||
                       (p.is_punct('\'') && t.kind == fw::Token::Kind::Ident));
          if (!glue) out_ += ' ';
        }
      }
      if (is_block(ts, i, next)) {
        out_ += '{';
        newline(indent + 1);
        block(ts, i + 1, next - 1, indent + 1);
        newline(indent);
        out_ += '}';
      } else {
        out_ += fw::to_text(fw::TokenStream(&ts[i], &ts[0] + next));
      }
      prev = i;
      i = next;
    }
  }
};

// The laid-out text, or the canonical one where a literal holds a line
// break of its own (the layout would not read back).
std::string lines_text(const fw::TokenStream& out) {
  std::string canonical = fw::to_text(out);
  std::string laid_out = LineLayout().run(out);
  std::string joined;
  for (std::size_t i = 0; i < laid_out.size(); ++i) {
    if (laid_out[i] != '\n') {
      joined += laid_out[i];
      continue;
    }
    joined += ' ';
    while (i + 1 < laid_out.size() && laid_out[i + 1] == ' ') ++i;
  }
  return joined == canonical ? laid_out : canonical;
}

int usage() {
  std::cerr << "usage: faultwise-expand [--spans | --lines] [--no-provide] [FILE]\n";
  return 2;
}

int run(int argc, char** argv) {
  bool spans = false, lines = false;
  fw::Options options;
  std::string file;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--spans")
      spans = true;
    else if (arg == "--lines")
      lines = true;
    else if (arg == "--no-provide")
      options.provide = false;
    else if (arg == "-h" || arg == "--help")
      return usage(), 0;
    else if (arg.size() > 1 && arg[0] == '-')
      return usage();
    else if (file.empty())
      file = arg;
    else
      return usage();
  }
  if (spans && lines) return usage();

  std::string source;
  std::string name = file.empty() || file == "-" ? "<stdin>" : file;
  if (name == "<stdin>") {
    source.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    // stdio, because it reports a read error (a directory, say) reliably.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    char chunk[65536];
    for (size_t n; f && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) source.append(chunk, n);
    bool failed = !f || std::ferror(f);
    if (f) std::fclose(f);
    if (failed) {
      std::cerr << "faultwise-expand: cannot read " << file << "\n";
      return 1;
    }
  }

  fw::SourceMap map;
  fw::LexResult lexed = fw::lex(source, map);
  if (!lexed.ok()) {
    std::cerr << name << ":" << map.describe(lexed.error_span) << ": error: " << lexed.error
              << "\n";
    return 1;
  }
  const Buffer& b = *lexed.buffer;
  auto describe = [&](fw::Span s) { return map.describe(s); };

  // A flat walk finds items at any depth (`mod m { ... }`, function bodies).
  bool first = true;
  for (std::uint32_t i = 0; i < b.end();) {
    if (!attribute_end(b, i)) {
      ++i;
      continue;
    }
    std::uint32_t start = i;
    bool found = false;
    fw::TextArena arena;  // the text of this item's tokens, as the C entry keeps it
    Buffer item;
    for (std::uint32_t end; (end = attribute_end(b, i)) != 0; i = end) {
      // The compiler removes the derive attribute before calling the derive.
      if (!found && derives_error(b, i))
        found = true;
      else
        item.push_range(b, i, end);
    }
    if (!found) continue;
    std::optional<Item> it = find_item(b, i);
    if (!it) continue;
    item.push_range(b, i, it->end);
    item.finish();
    fw::TokenStream out = fw::derive_error(item, options);
    std::cout << (first ? "" : "\n") << "// " << (b[it->name].raw ? "r#" : "") << b[it->name].text
              << " (" << map.describe(b[start].span) << ")\n"
              << (spans   ? std::string(fw::to_text_with_spans(out, describe))
                  : lines ? lines_text(out)
                          : std::string(fw::to_text(out)))
              << "\n";
    first = false;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "faultwise-expand: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "faultwise-expand: internal error\n";
  }
  return 1;
}
