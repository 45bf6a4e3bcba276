// Reads the helper attributes. Each attribute is read in full before the
// duplicate test, so a malformed repeat reports its own fault first.
#include "derive/attr.h"

#include <limits>

#include "builder/quote.h"
#include "derive/messages.h"
#include "derive/unraw.h"
#include "syntax/literal.h"
#include "syntax/parse.h"

namespace fw::attr_detail {
namespace {

// Attrs::get walks one attribute list, looks each path up in the kHelperAttrs table and, by the
// form of the entry found, records a marker or hands the attribute to parse_error_attribute. That
// function picks the display, word or key-value form from the first token of the arguments.
// Arguments after a format string pass through parse_token_expr, which recurses into groups and
// rewrites leading field shorthand. The results gather in one Attrs record, whose filled members
// double as the repeat test. Display::to_tokens turns a display record into code, so its flags and
// bindings must be settled before that call.
constexpr const char* TRAIT_NAMES[9] = {
    "Debug",   "Display", "Octal",    "LowerHex", "UpperHex",
    "Pointer", "Binary",  "LowerExp", "UpperExp",
};

// Identifiers after which an expression begins (as written, never raw).
constexpr Str EXPR_START_WORDS[8] = {
    "break", "continue", "if", "in", "match", "mut", "return", "while",
};
// Punctuation after which an expression begins; for a compound operator
// its first character decides.
constexpr Str EXPR_START_PUNCT = "+&!^,/=><|%;*-";

// Tells a shorthand dot from a member access by the token before it: after `+` or `return` a `.x`
// starts an expression, while after a name, a literal or a group it continues one.
bool begins_expr_after(const Entry& e) {
  if (e.kind == Entry::Kind::Ident) {
    // A raw `r#match` is a plain name, so a dot after it is a member access.
    if (e.raw) return false;
    for (Str w : EXPR_START_WORDS)
      if (e.text == w) return true;
    return false;
  }
  // `?` and `.` are not in the set, so `a?.b` keeps its dot.
  if (e.kind == Entry::Kind::Punct) return EXPR_START_PUNCT.find(e.text[0]) != Str::npos;
  return false;
}

bool is_literal_of(const Entry& e, LiteralKind kind) {
  return e.kind == Entry::Kind::Literal && classify_literal(e.text).kind == kind;
}

// An unsuffixed integer within u32, or the reason it is not.
enum class IndexError { None, NotInt, Suffixed, TooLarge };

// `out` is written only when None is returned. `7` gives 7, `7u8` is Suffixed and `4294967296` is
// TooLarge, one past the u32 maximum.
IndexError read_index(Str text, std::uint32_t& out) {
  Maybe<IntLiteral> lit = int_literal_value(text);
  if (!lit) return IndexError::NotInt;
  if (!lit->suffix.empty()) return IndexError::Suffixed;
  if (lit->overflow || lit->value > std::numeric_limits<std::uint32_t>::max())
    return IndexError::TooLarge;
  out = static_cast<std::uint32_t>(lit->value);
  return IndexError::None;
}

// `.0` becomes the local of field 0, located at the `.0` as written and
// resolved where the generators bind it (positional fields are bound at the
// call site), so that a message written in another macro context still
// finds it.
Token index_ident(std::uint32_t index, Span span) {
  return positional_local(index, span.resolved_at(Span::call_site())).token();
}

// `.A.B` read by the tokenizer as `.` and the float `A.B`: both pieces
// must be field indices, else nothing is rewritten.
bool split_float_index(Str text, std::uint32_t& first, std::uint32_t& second) {
  // `1.2` gives 1 and 2; `1e3` has no dot and `0.1f32` has a suffix, so both are refused. `first`
  // may already be written when the second piece fails, so use the outputs only on true.
  std::size_t dot = text.find('.');
  if (dot == Str::npos || text.find('.', dot + 1) != Str::npos) return false;
  return read_index(text.substr(0, dot), first) == IndexError::None &&
         read_index(text.substr(dot + 1), second) == IndexError::None;
}

Status check_bare(const Attribute& attr) {
  if (attr.meta == Attribute::Meta::List)
    return fail_at(attr.list_open_span, messages::kUnexpectedInAttribute);
  if (attr.meta == Attribute::Meta::NameValue)
    return fail_at(attr.eq_span, messages::kUnexpectedInAttribute);
  return success();
}

// A literal passed through a macro_rules `$msg:literal` arrives wrapped in
// an invisible group; it reads like the bare literal (the group is then
// skipped whole). Any other token is returned as it is.
const Entry& unwrap_invisible_literal(const ParseStream& input) {
  const Entry& next = input.peek();
  if (next.kind != Entry::Kind::Open || next.delimiter != Delimiter::None) return next;
  const Buffer& buf = input.buffer();
  const std::uint32_t inside = input.pos() + 1;
  // The group must hold exactly one entry: opened at 4 and closed at 6, it has its literal at 5,
  // and 5 + 1 equals the match. The stream is not advanced, so the caller still stands on the
  // group.
  if (inside + 1 == next.match && buf[inside].kind == Entry::Kind::Literal) return buf[inside];
  return next;
}

Span name_span(const Attribute& attr) { return attr.path.segments.front().ident.span; }

// The first entry of the table named as `attr`'s path, or null.
const HelperAttr* helper_named(const Attribute& attr) {
  for (const HelperAttr& h : kHelperAttrs)
    if (attr.path_is(h.name)) return &h;
  return nullptr;
}

// The overloads let one macro line in Attrs::attribute serve both kinds of member: a plain
// pointer, and a Maybe whose record holds the pointer.
const Attribute* attribute_of(const Attribute* marker) { return marker; }
template <class T>
const Attribute* attribute_of(const Maybe<T>& marker) {
  return marker ? marker->attribute : nullptr;
}

// Records a bare or one-word attribute in its member of `Attrs`.
void mark(Maybe<Marker>& marker, const Attribute& attr, Span span) { marker = Marker{&attr, span}; }
void mark(const Attribute*& marker, const Attribute& attr, Span) { marker = &attr; }
// Chosen for the display and fmt members, since the non-template overload wins for Maybe<Marker>.
// It lets the generated switch compile for every table entry; those two are filled by read_display
// and read_fmt instead.
template <class T>
void mark(Maybe<T>&, const Attribute&, Span) {
  internal_error("a helper attribute with arguments read as a marker");
}

// The cases come from the table, so an entry added there needs a member of Attrs with the same
// name as its MARKER.
void mark(Attrs& attrs, HelperAttr::Id id, const Attribute& attr, Span span) {
  switch (id) {
#define FW_HELPER_ATTR(MARKER, ...) \
  case HelperAttr::Id::MARKER:      \
    return mark(attrs.MARKER, attr, span);
#include "derive/helper_attrs.def"
#undef FW_HELPER_ATTR
  }
}

// The repeat test, then the marker.
Status mark_once(Attrs& attrs, const HelperAttr& helper, const Attribute& attr, Span span) {
  // The member filled earlier is itself the memory of a first use. Attrs::get starts each list
  // with a fresh record, so the same attribute on two fields is no repeat.
  if (attrs.attribute(helper.id) != nullptr) return fail_spanning(attr.range, helper.duplicate);
  mark(attrs, helper.id, attr, span);
  return success();
}

Status read_display(const Attribute& attr, ParseStream& input, const Entry& literal, Attrs& attrs) {
  Maybe<String> value = string_literal_value(literal.text);
  if (!value) return input.error(messages::kInvalidStringLiteral);
  Display display;
  display.attribute = &attr;
  display.format_string = LitStr{std::move(*value), literal.span};
  // Passes the literal, or the whole invisible group around it, because `literal` may lie inside
  // the entry the stream stands on.
  input.bump();
  // A lone trailing comma is dropped, so `"text",` reads like `"text"` and leaves the arguments
  // empty. The test runs on a fork because a comma with something after it must stay in the
  // arguments.
  if (input.peek_punct(',')) {
    ParseStream after_comma = input.fork();
    after_comma.bump();
    if (after_comma.eof()) input.advance_to(after_comma);
  }
  if (!input.eof()) {
    // Starting with false is enough: in `"{}", .0` the comma comes first and itself makes the `.0`
    // count as the start of an expression.
    FW_ASSIGN(display.args, parse_token_expr(input, false));
  }
  // Only the arguments count here, not the braces: `"{x}"` alone still leaves this false.
  display.needs_formatting = !display.args.empty();
  if (attrs.display)
    return fail_spanning(attr.range, helper_attr(HelperAttr::Id::display).duplicate);
  attrs.display = std::move(display);
  return success();
}

Status read_fmt(const Attribute& attr, ParseStream& input, Attrs& attrs) {
  // The caller has only peeked at the word, so it is passed here before the `=` is looked for.
  input.bump();
  if (!input.peek_punct('=')) return input.error_expected_punct(messages::expected_punct('='));
  input.bump();
  Fmt fmt;
  fmt.attribute = &attr;
  FW_ASSIGN(fmt.path, parse_expr_path(input));
  if (attrs.fmt) return fail_spanning(attr.range, helper_attr(HelperAttr::Id::fmt).duplicate);
  FW_TRY(input.expect_end());
  // Stored only after the argument list has ended, so a failed read leaves no half-read path in
  // the record.
  attrs.fmt = std::move(fmt);
  return success();
}

}  // namespace
}  // namespace fw::attr_detail

namespace fw {

FieldTraits::FieldTraits(const FieldTraits&) = default;
FieldTraits::FieldTraits(FieldTraits&&) noexcept = default;
FieldTraits& FieldTraits::operator=(const FieldTraits&) = default;
FieldTraits& FieldTraits::operator=(FieldTraits&&) noexcept = default;
FieldTraits::~FieldTraits() = default;

Display::Display(const Display&) = default;
Display::Display(Display&&) noexcept = default;
Display& Display::operator=(Display&&) noexcept = default;
Display::~Display() = default;

Attrs::Attrs(Attrs&&) noexcept = default;
Attrs& Attrs::operator=(Attrs&&) noexcept = default;
Attrs::~Attrs() = default;

// The enumerator's value is the index, so Trait and TRAIT_NAMES must keep the same order: LowerHex
// is 3 in both.
const char* trait_name(Trait t) { return attr_detail::TRAIT_NAMES[static_cast<std::size_t>(t)]; }

void FieldTraits::insert(Entry entry) {
  // By position, then trait, found by binary search: a message may name
  // thousands of fields.
  auto before = [](const Entry& x, const Entry& y) {
    return x.position != y.position ? x.position < y.position : x.trait < y.trait;
  };
  // Entries before `at` sort before the new one, and those from `end` on do not. Adding position 1
  // to positions 0 and 2: mid 1 holds 2, so end becomes 1; mid 0 holds 0, so at becomes 1, and the
  // entry goes in between.
  std::size_t at = 0, end = entries_.size();
  while (at < end) {
    const std::size_t mid = at + (end - at) / 2;
    if (before(entries_[mid], entry))
      at = mid + 1;
    else
      end = mid;
  }
  // The search already showed that entries_[at] does not sort before the entry; if the reverse
  // holds too, they are equal and the list stays as it is.
  if (at < entries_.size() && !before(entry, entries_[at])) return;  // already there
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

TokenStream trait_tokens(Trait t) {
  return quote(Span::call_site(), ":: core :: fmt :: NAME",
               {{"NAME", Token::ident(trait_name(t), Span::call_site())}});
}

TokenStream Display::to_tokens(const Token& formatter) const {
  TokenStream out;
  if (warn_recursion) {
    // The emitted function calls itself, which sets off the compiler's unconditional_recursion
    // lint, and the span places the warning on the format string.
    quote_into(out, format_string.span,
               "# [ warn ( unconditional_recursion ) ] fn _fmt ( ) { _fmt ( ) }");
  }
  const Span cs = Span::call_site();
  // ARGS follows the string without a comma because the arguments bring their own. `write_str`
  // copies its text unchanged, so a string with placeholders or doubled braces depends on
  // needs_formatting being set.
  TokenStream write =
      needs_formatting
          ? quote(cs, ":: core :: write ! ( FORMATTER , FORMAT_STRING ARGS )",
                  {{"FORMATTER", formatter},
                   {"FORMAT_STRING", format_string.token()},
                   {"ARGS", args}})
          : quote(cs, "FORMATTER . write_str ( FORMAT_STRING )",
                  {{"FORMATTER", formatter}, {"FORMAT_STRING", format_string.token()}});
  if (bindings.empty()) {
    extend(out, std::move(write));
    return out;
  }
  TokenStream values, locals;
  for (const auto& [local, value] : bindings) {
    extend(values, value);
    // A comma follows every element, the last included: with a single binding `(v,)` is a tuple,
    // whereas `(v)` would be just a parenthesized value.
    values.push_back(Token::punct(',', Spacing::Alone, cs));
    locals.push_back(local.token());
    locals.push_back(Token::punct(',', Spacing::Alone, cs));
  }
  // A `match` keeps temporaries made in VALUES alive until the arm has finished, which `let`
  // statements would not do for all of them.
  quote_into(out, cs, "match ( VALUES ) { ( LOCALS ) => WRITE }",
             {{"VALUES", std::move(values)},
              {"LOCALS", std::move(locals)},
              {"WRITE", std::move(write)}});
  return out;
}

const Attribute* Attrs::attribute(HelperAttr::Id id) const {
  switch (id) {
#define FW_HELPER_ATTR(MARKER, ...) \
  case HelperAttr::Id::MARKER:      \
    return attr_detail::attribute_of(MARKER);
#include "derive/helper_attrs.def"
#undef FW_HELPER_ATTR
  }
  return nullptr;
}

Result<Attrs> Attrs::get(const Buffer& buf, const Vec<Attribute>& list) {
  using namespace attr_detail;
  Attrs attrs;
  for (const Attribute& attr : list) {
    const HelperAttr* helper = helper_named(attr);
    // Attributes that are not in the table belong to others and are passed over without a report.
    if (helper == nullptr) continue;
    // The form is that of the first entry with this name. The three list forms share one call, so
    // which of them stands first does not matter here.
    switch (helper->form) {
      case AttrForm::BareOrForeign:
        // With arguments, an attribute of this form is taken as someone else's and skipped, where
        // the Bare form reports an error.
        if (attr.meta != Attribute::Meta::Path) continue;
        FW_TRY(mark_once(attrs, *helper, attr, name_span(attr)));
        break;
      case AttrForm::Bare:
        FW_TRY(check_bare(attr));
        FW_TRY(mark_once(attrs, *helper, attr, name_span(attr)));
        break;
      case AttrForm::ListString:
      case AttrForm::ListWord:
      case AttrForm::ListKeyValue: FW_TRY(parse_error_attribute(buf, attrs, attr)); break;
    }
  }
  return attrs;
}

Status parse_error_attribute(const Buffer& buf, Attrs& attrs, const Attribute& attr) {
  using namespace attr_detail;
  if (attr.meta == Attribute::Meta::Path) {
    return fail_across(attr.path.segments.front().ident.span, attr.path.segments.back().ident.span,
                       messages::kErrorWithoutArguments);
  }
  if (attr.meta == Attribute::Meta::NameValue)
    return fail_at(attr.eq_span, messages::kErrorWithValue);

  ParseStream input = attr.args(buf);
  const Entry& next = input.peek();
  const Entry& literal = unwrap_invisible_literal(input);
  // The list forms of this attribute's name, in the table's order.
  for (const HelperAttr& h : kHelperAttrs) {
    // Several entries can share this name, each with its own form. A `break` below leaves only the
    // switch, so an entry whose first token does not fit gives way to the next one.
    if (!attr.path_is(h.name)) continue;
    switch (h.form) {
      case AttrForm::ListString:
        if (is_literal_of(literal, LiteralKind::Str))
          return read_display(attr, input, literal, attrs);
        break;
      case AttrForm::ListWord:
        if (input.peek_ident(h.word)) {
          input.bump();
          // `next` was taken before the bump, so its span is still that of the word.
          FW_TRY(mark_once(attrs, h, attr, next.span));
          return input.expect_end();
        }
        break;
      case AttrForm::ListKeyValue:
        if (input.peek_ident(h.word)) return read_fmt(attr, input, attrs);
        break;
      case AttrForm::Bare:
      case AttrForm::BareOrForeign: break;
    }
  }
  // Reached when no entry accepted the first token, which includes an empty argument list.
  return input.error(messages::kErrorArgumentExpected);
}

Result<TokenStream> parse_token_expr(ParseStream& input, bool begin_expr) {
  using namespace attr_detail;
  const Buffer& buf = input.buffer();
  TokenStream out;
  // `begin_expr` says whether the coming token starts an expression. In `, .0 + a.b` the comma
  // sets it, `.0` becomes a local, `+` sets it again, `a` clears it, and so `.b` is copied as a
  // member access. Each turn consumes at least one entry, so the loop ends.
  while (!input.eof()) {
    const Entry& next = input.peek();

    if (next.kind == Entry::Kind::Open && next.delimiter == Delimiter::None) {
      // An invisible group is copied whole, with no rewriting inside, and counts as a finished
      // operand: a dot after it is a member access.
      buf.append(out, input.pos(), buf.skip(input.pos()));
      input.bump();
      begin_expr = false;
      continue;
    }

    if (begin_expr && input.peek_punct('.')) {
      const Entry& after = input.peek_nth(1);
      // A reserved word after the dot, unless written raw, is no field name; the dot is then
      // copied as it stands.
      if (after.kind == Entry::Kind::Ident && (after.raw || !is_reserved_word(after.text))) {
        // Only the dot is dropped; the next turn copies the name as an ordinary token.
        input.bump();  // `.name` becomes `name`
        begin_expr = false;
        continue;
      }
      if (is_literal_of(after, LiteralKind::Int)) {
        // The dot is passed first, so the errors below are reported at the number.
        input.bump();
        std::uint32_t index = 0;
        switch (read_index(after.text, index)) {
          case IndexError::Suffixed:
          case IndexError::NotInt: return input.error(messages::kExpectedUnsuffixedInteger);
          case IndexError::TooLarge: return input.error(messages::kNumberTooLarge);
          case IndexError::None: break;
        }
        out.push_back(index_ident(index, after.span));
        input.bump();
        begin_expr = false;
        continue;
      }
      std::uint32_t first = 0, second = 0;
      // `.0.1` arrives as a dot and the float `0.1`, and leaves as the local of field 0, a dot and
      // `1`. A float that does not split, such as `1e3`, falls through and is copied unchanged.
      if (is_literal_of(after, LiteralKind::Float) &&
          split_float_index(after.text, first, second)) {
        out.push_back(index_ident(first, after.span));
        out.push_back(Token::punct('.', Spacing::Alone, after.span));
        out.push_back(Token::unsuffixed(second, after.span));
        input.bump_n(2);
        begin_expr = false;
        continue;
      }
    }

    begin_expr = begins_expr_after(next);

    if (next.kind == Entry::Kind::Open) {
      ParseStream contents = input.group_contents();
      // Checked before the recursive call, so deeply nested groups end in a report instead of
      // exhausting the stack.
      if (contents.depth() > ParseStream::kMaxExpressionDepth || contents.out_of_stack())
        return input.too_deep();
      // The inside of a group starts a new expression, so the `.0` in `f(.0)` is rewritten
      // although `f` came before the parenthesis.
      FW_ASSIGN(TokenStream inner, parse_token_expr(contents, true));
      append_group(out, next.delimiter, inner, next.span);
    } else {
      buf.append(out, input.pos(), buf.skip(input.pos()));
    }
    // `contents` was a separate stream, so `input` still stands on the opening entry, and this one
    // step passes the whole group or the single token.
    input.bump();
  }
  return out;
}

}  // namespace fw
