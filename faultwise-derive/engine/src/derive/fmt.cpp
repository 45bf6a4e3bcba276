// The format-string shorthand. The string is walked once, left to right;
// a placeholder that names a field gets a fresh local (`__display_path`,
// `__field0`, `__pointer_ptr`) and a binding of that local to the field,
// so the formatting macro can pick it up as an implicitly captured
// argument. Anything the walk does not understand is left for the
// formatting macro to report.
#include "derive/fmt.h"

#include <cstdint>
#include <utility>

#include "builder/quote.h"
#include "derive/messages.h"
#include "derive/scan_expr.h"
#include "syntax/parse.h"
#include "tokens/buffer.h"
#include "tokens/chars.h"
#include "tokens/maybe.h"
#include "tokens/str.h"

namespace fw::fmt_detail {
namespace {

// An identifier `=` that is not the start of `==`, at `input`.
bool peek_name_eq(const ParseStream& input) {
  if (input.peek().kind != Entry::Kind::Ident) return false;
  ParseStream ahead = input.fork();
  ahead.bump();
  return ahead.peek_punct('=') && !ahead.peek_punct_seq("==");
}

Trait trait_of_spec(Str spec) {
  if (spec.empty()) return Trait::Display;
  switch (spec.back()) {
    case '?': return Trait::Debug;
    case 'o': return Trait::Octal;
    case 'x': return Trait::LowerHex;
    case 'X': return Trait::UpperHex;
    case 'p': return Trait::Pointer;
    case 'b': return Trait::Binary;
    case 'e': return Trait::LowerExp;
    case 'E': return Trait::UpperExp;
    default: return Trait::Display;
  }
}

IdentUnraw make_ident(String text, Span span) { return IdentUnraw(Ident{Text(text), false, span}); }

// Sets `flag` and succeeds: the walk's steps say through a flag whether
// they went on.
Status done(bool& flag, bool value) {
  flag = value;
  return success();
}

// Keeps `names` in order, without duplicates: a binary search for the
// place, then one insertion.
void insert_sorted(Vec<IdentUnraw>& names, IdentUnraw name) {
  std::size_t low = 0, high = names.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (names[mid] < name)
      low = mid + 1;
    else
      high = mid;
  }
  if (low < names.size() && names[low] == name) return;
  names.insert(names.begin() + static_cast<std::ptrdiff_t>(low), std::move(name));
}

// Names to numbers by open addressing, built once per format string: a
// message may name thousands of fields, and each placeholder and count
// looks its name up, so a scan per lookup would make the walk quadratic.
// The names are views into text that outlives the index.
class NameIndex {
 public:
  explicit NameIndex(std::size_t count) {
    std::size_t capacity = 8;
    while (capacity < 2 * count) capacity *= 2;
    for (std::size_t i = 0; i < capacity; ++i) slots_.push_back(Slot{});
  }

  // Adds `name` as `value`, unless it is there already (the first wins).
  void add(Str name, std::uint32_t value) {
    Slot& slot = slots_[slot_of(name)];
    if (!slot.used) slot = Slot{name, value, true};
  }
  bool find(Str name, std::uint32_t& value) const {
    const Slot& slot = slots_[slot_of(name)];
    if (!slot.used) return false;
    value = slot.value;
    return true;
  }
  bool contains(Str name) const {
    std::uint32_t unused = 0;
    return find(name, unused);
  }

 private:
  struct Slot {
    Str name;
    std::uint32_t value = 0;
    bool used = false;
  };

  // The slot holding `name`, or the empty one where it would go (FNV-1a,
  // probed linearly; the table is at most half full).
  std::size_t slot_of(Str name) const {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask)
      if (!slots_[i].used || slots_[i].name == name) return i;
  }

  Vec<Slot> slots_;
};

// The bytes of the fill and alignment that start a spec (`spec` is the
// text after its `:`): the fill is any one character, in UTF-8, `{` and `}`
// included, when an alignment follows it; an alignment may stand alone.
// The grammar is the formatting macro's:
// [[fill]align][sign]['#']['0'][width]['.' precision][type].
std::size_t fill_and_align(Str spec) {
  auto is_align = [](char c) { return c == '<' || c == '^' || c == '>'; };
  if (spec.empty()) return 0;
  std::size_t fill = 1;
  while (fill < spec.size() && (static_cast<unsigned char>(spec[fill]) & 0xC0) == 0x80) ++fill;
  if (fill < spec.size() && is_align(spec[fill])) return fill + 1;
  return is_align(spec[0]) ? 1 : 0;
}

// Where the spec at the start of `rest` (from its `:`, if it has one)
// ends: at its `}`, the first one after a fill, which may be a `}` itself
// (`{v:}>8x}`). npos when the placeholder is not closed.
std::size_t spec_end(Str rest) {
  const std::size_t from = rest.starts_with(':') ? 1 + fill_and_align(rest.substr(1)) : 0;
  return rest.find('}', from);
}

// `spec` (from its `:`, without the `}`) into `out`, with each width and
// precision written as a parameter (`N$`, `name$`) replaced by the name
// `local(text, renamed)` gives for it, when it gives one.
template <class Local>
Status rewrite_counts(Str spec, String& out, Local&& local) {
  auto at = [&](std::size_t k) { return k < spec.size() ? spec[k] : '\0'; };
  std::size_t i = 1 + fill_and_align(spec.substr(1));
  if (at(i) == '+' || at(i) == '-') ++i;
  if (at(i) == '#') ++i;
  if (at(i) == '0' && at(i + 1) != '$') ++i;
  out.assign(spec.data(), i);
  // A count: a parameter is rewritten, a literal number copied; anything
  // else (the type) is left in place.
  auto count = [&]() -> Status {
    Str tail = spec.substr(i);
    const bool number = !tail.empty() && is_ascii_digit(tail[0]);
    if (!number && !is_ident_start_at(tail, 0)) return success();
    Str text = number ? take_int(tail) : take_ident(tail);
    const bool parameter = !tail.empty() && tail[0] == '$';
    if (!parameter && !number) return success();
    Maybe<String> renamed;
    if (parameter) {
      FW_TRY(local(text, renamed));
    }
    out += renamed ? *renamed : String(text);
    i += text.size();
    if (parameter) {
      out += '$';
      ++i;
    }
    return success();
  };
  FW_TRY(count());
  if (at(i) == '.') {
    out += '.';
    ++i;
    if (at(i) == '*') {
      out += '*';
      ++i;
    } else {
      FW_TRY(count());
    }
  }
  out += spec.substr(i);
  return success();
}

}  // namespace
}  // namespace fw::fmt_detail

namespace fw {

FmtArguments explicit_named_args(ParseStream& input) {
  ParseStream ahead = input.fork();
  if (auto exact = try_explicit_named_args(ahead); exact.ok()) {
    input.advance_to(ahead);
    return std::move(exact.value());
  }
  ahead = input.fork();
  if (auto rough = fallback_explicit_named_args(ahead); rough.ok()) {
    input.advance_to(ahead);
    return std::move(rough.value());
  }
  while (!input.eof()) input.bump();
  return FmtArguments{};
}

Result<FmtArguments> try_explicit_named_args(ParseStream& input) {
  FmtArguments args;
  while (!input.eof()) {
    if (!input.peek_punct(',')) return input.error_expected_punct(messages::expected_punct(','));
    input.bump();
    if (input.eof()) break;  // trailing comma

    Maybe<ParseStream> start;
    if (fmt_detail::peek_name_eq(input)) {
      FW_ASSIGN(IdentUnraw name, IdentUnraw::parse(input));
      input.bump();  // `=`
      fmt_detail::insert_sorted(args.explicit_names, std::move(name));
    } else {
      start = input.fork();
    }

    // The engine has no expression grammar; the scanner finds where the
    // argument ends.
    FW_TRY(scan_expr(input));

    if (start && !args.first_positional) args.first_positional = between(*start, input);
  }
  return args;
}

Result<FmtArguments> fallback_explicit_named_args(ParseStream& input) {
  FmtArguments args;
  while (!input.eof()) {
    if (input.peek_punct(',')) {
      ParseStream ahead = input.fork();
      ahead.bump();
      if (fmt_detail::peek_name_eq(ahead)) {
        FW_ASSIGN(IdentUnraw name, IdentUnraw::parse(ahead));
        ahead.bump();  // `=`
        input.advance_to(ahead);
        fmt_detail::insert_sorted(args.explicit_names, std::move(name));
        continue;
      }
    }
    input.bump();
  }
  return args;
}

TokenStream between(const ParseStream& begin, const ParseStream& end) {
  const Buffer& buf = begin.buffer();
  TokenStream out;
  std::uint32_t pos = begin.pos();
  while (pos < end.pos()) {
    const Entry& e = buf[pos];
    if (e.kind == Entry::Kind::Close || e.kind == Entry::Kind::End) break;
    std::uint32_t next = buf.skip(pos);
    if (next > end.pos()) {
      if (e.kind == Entry::Kind::Open && e.delimiter == Delimiter::None) {
        pos += 1;  // `end` lies inside this invisible group: walk its contents
        continue;
      }
      if (out.empty()) buf.append(out, pos, next);
      break;
    }
    buf.append(out, pos, next);
    pos = next;
  }
  return out;
}

Str take_int(Str& rest) {
  std::size_t n = 0;
  while (n < rest.size() && is_ascii_digit(rest[n])) ++n;
  Str taken = rest.substr(0, n);
  rest.remove_prefix(n);
  return taken;
}

// Identifier characters as the lexer reads them. A name the compiler would
// refuse cannot be a field's, so it is left for the formatting macro
// whichever way it is split.
Str take_ident(Str& rest) {
  std::size_t n = 0;
  while (n < rest.size() && is_ident_continue_at(rest, n)) ++n;
  Str taken = rest.substr(0, n);
  rest.remove_prefix(n);
  return taken;
}

}  // namespace fw

namespace fw::fmt_detail {
namespace {

// One walk over a display's format string, left to right: the text
// written so far, the locals bound to fields, and what each field is
// formatted with.
class ShorthandRewrite {
 public:
  ShorthandRewrite(const Display& display, const Vec<Field>& fields, ContainerKind kind)
      : fields_(fields),
        kind_(kind),
        span_(display.format_string.span),
        value_(display.format_string.value),
        rest_(value_),
        explicit_args_(read_explicit_args(display)),
        field_positions_(fields.size()),
        explicit_names_(explicit_args_.explicit_names.size()) {
    for (std::uint32_t i = 0; i < fields.size(); ++i) {
      const MemberUnraw& member = fields[i].member;
      if (member.is_named())
        field_positions_.add(member.ident().bare(), i);
      else
        all_named_ = false;
      bound_.push_back(0);
      traits_.push_back(0);
    }
    for (const IdentUnraw& name : explicit_args_.explicit_names)
      explicit_names_.add(name.bare(), 0);
  }
  ShorthandRewrite(const ShorthandRewrite&) = delete;
  ShorthandRewrite& operator=(const ShorthandRewrite&) = delete;

  // Walks the whole string; `complete` is false when it stops at a
  // placeholder cut short, which the formatting macro reports on the
  // string as written.
  Status walk(bool& complete) {
    for (;;) {
      std::size_t brace = rest_.find('{');
      if (brace == Str::npos) {
        out_ += rest_;
        complete = true;
        return success();
      }
      out_ += rest_.substr(0, brace + 1);
      rest_.remove_prefix(brace + 1);
      if (!rest_.empty() && rest_[0] == '{') {
        out_ += '{';
        rest_.remove_prefix(1);
        continue;
      }
      if (rest_.empty()) {
        complete = false;
        return success();
      }
      bool read = false;
      FW_TRY(placeholder(read));
      if (!read) {
        complete = false;
        return success();
      }
    }
  }

  // The rewritten string and what the walk found, into `display`.
  void store(Display& display) {
    display.format_string = LitStr{std::move(out_), span_};
    display.needs_as_display = as_display_;
    display.warn_recursion = displays_self_;
    // In order, by position, then trait.
    FieldTraits field_traits;
    for (std::uint32_t position = 0; position < traits_.size(); ++position)
      for (unsigned t = 0; traits_[position] >> t; ++t)
        if (traits_[position] >> t & 1u) field_traits.emplace(position, static_cast<Trait>(t));
    display.field_traits = std::move(field_traits);
    display.bindings = std::move(bindings_);
  }

 private:
  // The arguments are read from a copy; `args` itself stays as written.
  static FmtArguments read_explicit_args(const Display& display) {
    Box<Buffer> args_buf = Buffer::from_stream(display.args);
    ParseStream args_input = ParseStream::top(*args_buf);
    return explicit_named_args(args_input);
  }

  // What follows a `{`: an index or a name, or anything else, which is
  // copied as it comes; `read` is false when the placeholder is cut short.
  Status placeholder(bool& read) {
    MemberUnraw member;
    bool explicit_name = false;
    if (is_ascii_digit(rest_[0])) {
      Str digits = take_int(rest_);
      if (!all_named_ && explicit_args_.first_positional) return ambiguous();
      if (!read_member(digits, member, explicit_name)) return done(read, false);
    } else if (is_ident_start_at(rest_, 0)) {
      if (rest_.starts_with("r#")) return done(read, true);
      Str name = take_ident(rest_);
      if (name == "_") {
        out_ += '_';
        return done(read, true);
      }
      read_member(name, member, explicit_name);
      if (explicit_name) {
        out_ += name;
        FW_TRY(copy_spec_with_counts());
        return done(read, true);
      }
    } else {
      // An unnamed placeholder (`{}`, `{:w$}`): no member, but its counts
      // may name fields as any other placeholder's do.
      if (rest_[0] == ':') FW_TRY(copy_spec_with_counts());
      return done(read, true);
    }
    return member_placeholder(member, read);
  }

  // A placeholder naming `member`, up to its `}`: a field's becomes a local
  // bound to that field, wrapped as its spec needs; any other name stays.
  Status member_placeholder(const MemberUnraw& member, bool& read) {
    std::size_t close = spec_end(rest_);
    if (close == Str::npos) return done(read, false);
    Str spec = rest_.substr(0, close);
    Trait trait = trait_of_spec(spec);
    bool bare = spec.empty();
    if (bare) as_display_ = true;
    if (member.equals_text("self") && trait == Trait::Display) displays_self_ = true;

    std::uint32_t position = 0;
    if (!position_of(member, position)) {
      out_ += member.display();
      FW_TRY(copy_spec_with_counts());
      return done(read, true);
    }
    traits_[position] |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(trait));

    if (bare) {
      out_ += bind_local("__display", member, position, Wrap::AsDisplay);
    } else if (trait == Trait::Pointer) {
      out_ += bind_local("__pointer", member, position, Wrap::Var);
    } else {
      out_ += bind_local("__field", member, position, Wrap::None);
    }
    FW_TRY(copy_spec_with_counts());
    return done(read, true);
  }

  // The position of the first field that is `member`: positional fields
  // are numbered by their position.
  bool position_of(const MemberUnraw& member, std::uint32_t& position) const {
    if (member.is_named()) return field_positions_.find(member.ident().bare(), position);
    if (member.index() >= fields_.size() || !(fields_[member.index()].member == member))
      return false;
    position = member.index();
    return true;
  }

  PassedError ambiguous() const {
    return fail_spanning(*explicit_args_.first_positional,
                         messages::ambiguous_positional(container_kind_text(kind_)));
  }

  // The member a placeholder or a count names: a number (false when out of
  // range) or an identifier; `explicit_name` when an explicit argument of
  // that name takes precedence.
  bool read_member(Str text, MemberUnraw& member, bool& explicit_name) const {
    explicit_name = false;
    if (is_ascii_digit(text[0])) {
      std::uint64_t n = 0;
      for (char c : text)
        if ((n = n * 10 + static_cast<std::uint64_t>(c - '0')) > UINT32_MAX) return false;
      member = MemberUnraw::unnamed(static_cast<std::uint32_t>(n), span_);
      return true;
    }
    explicit_name = explicit_names_.contains(text);
    member = MemberUnraw::named(make_ident(String(text), span_));
    return true;
  }

  // What the local is bound to: the field's local as it is, `.as_display()`
  // of it, `Var(it)` for a pointer, `*it` for a count.
  enum class Wrap { None, AsDisplay, Var, Deref };
  TokenStream wrap_binding(Wrap wrap, Token b) const {
    switch (wrap) {
      case Wrap::None: break;
      case Wrap::AsDisplay:
        return quote(span_, "BINDING . as_display ( )", {{"BINDING", std::move(b)}});
      case Wrap::Var:
        return quote(Span::call_site(), ":: faultwise :: __private :: Var ( BINDING )",
                     {{"BINDING", std::move(b)}});
      case Wrap::Deref: return quote(Span::call_site(), "* BINDING", {{"BINDING", std::move(b)}});
    }
    return TokenStream{std::move(b)};
  }

  // Binds a fresh local (`prefix` and the member, one more `_` in front
  // while an explicit argument or a field has that name: the explicit
  // arguments are read where the local would hide the field's binding) to
  // the field's local as `wrap` says, once per name, and returns its text.
  // A local's name is
  // one field's under one prefix (each prefix has its own `wrap`, and the
  // leading `_`s are fixed by the name), so which are bound is one bit per
  // field and prefix.
  String bind_local(String local, const MemberUnraw& member, std::uint32_t position, Wrap wrap) {
    if (member.is_named()) {
      local += "_" + member.ident().bare();
    } else {
      local += decimal(member.index());
    }
    while (explicit_names_.contains(local) || field_positions_.contains(local)) local = "_" + local;
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(wrap));
    if (!(bound_[position] & bit)) {
      bound_[position] |= bit;
      // Located at the format string, resolved where fields_pat binds it.
      Ident binding = fields_[position].member.local();
      binding.span = span_.resolved_at(binding.span);
      bindings_.push_back(
          {make_ident(local, span_).to_local(), wrap_binding(wrap, binding.token())});
    }
    return local;
  }

  // A width or precision written `N$` or `name$` that names a field is
  // rewritten like a placeholder, to a local bound to the field's value
  // (the formatting macro wants a `usize`, not a reference to one).
  Status count_local(Str text, Maybe<String>& renamed) {
    MemberUnraw member;
    bool explicit_name = false;
    if (!read_member(text, member, explicit_name) || explicit_name) return success();
    if (!member.is_named() && !all_named_ && explicit_args_.first_positional) return ambiguous();
    std::uint32_t position = 0;
    if (!position_of(member, position)) return success();
    renamed = bind_local("__count", member, position, Wrap::Deref);
    return success();
  }

  // Copies the spec at the start of `rest_` (up to its `}`) to the output
  // with its counts rewritten, when it has a count written with `$`;
  // otherwise it stays for the walk to copy.
  Status copy_spec_with_counts() {
    const std::size_t close = spec_end(rest_);
    if (close == Str::npos || rest_[0] != ':') return success();
    const Str spec = rest_.substr(0, close);
    const std::size_t fill_end = 1 + fill_and_align(spec.substr(1));
    if (spec.find('$') == Str::npos || spec.find('{', fill_end) != Str::npos) return success();
    String written;
    FW_TRY(rewrite_counts(spec, written, [this](Str text, Maybe<String>& renamed) {
      return count_local(text, renamed);
    }));
    out_ += written;
    rest_.remove_prefix(close);
    return success();
  }

  const Vec<Field>& fields_;
  const ContainerKind kind_;
  const Span span_;
  const String value_;
  Str rest_;  // what the walk has not read yet, in `value_`
  FmtArguments explicit_args_;
  NameIndex field_positions_;  // of the named fields
  NameIndex explicit_names_;
  bool all_named_ = true;

  String out_;
  Vec<std::uint8_t> bound_;    // by position: a bit per `Wrap` the field's locals are bound with
  Vec<std::uint16_t> traits_;  // by position: a bit per `Trait` the field is formatted with
  Vec<Display::Binding> bindings_;
  bool as_display_ = false;
  bool displays_self_ = false;
};

}  // namespace
}  // namespace fw::fmt_detail

namespace fw {

Status expand_shorthand(Display& display, const Vec<Field>& fields, ContainerKind kind) {
  // A string with a brace is formatted even when the rewrite stops early.
  if (display.format_string.value.find_first_of("{}") != String::npos)
    display.needs_formatting = true;
  fmt_detail::ShorthandRewrite rewrite(display, fields, kind);
  bool complete = false;
  FW_TRY(rewrite.walk(complete));
  if (complete) rewrite.store(display);
  return success();
}

}  // namespace fw
