// Types in the full grammar, type paths with their generic arguments, and
// trait bounds.
//
// Every recursive cycle passes through parse_type_into or parse_bound,
// which check the stream's stack budget (ParseStream::out_of_stack). Nothing
// backtracks over a nested construct, so the work stays linear in the
// input. The recursive functions fill their node in place and allocate
// children on the heap, so that a frame holds little more than a Status:
// one level of `Vec<...>` takes less than a kilobyte of
// stack at the level build.rs ships (bench/stack_use.cpp).

#include "syntax/messages.h"
#include "syntax/parse.h"
#include "syntax/parse_internal.h"

namespace fw::parse_type_detail {
namespace {

using detail::bump_lifetime;
using detail::invisible_contents;
using detail::ListEnd;
using detail::parse_bound_lifetimes;
using detail::parse_bounds;
using detail::parse_list;
using detail::parse_path_into;
using detail::parse_qself_path;
using detail::parse_type_into;
using detail::PathStyle;
using detail::peek_colon2;
using detail::peek_lifetime;
using detail::peek_path_start;
using detail::peek_plain_ident;
using detail::peek_segment_ident;
using detail::peek_single_colon;

// A constant generic argument that needs no parse: a literal, `-` and a
// literal, `true`/`false`, or a block; or an invisible group holding
// exactly one of them.
bool peek_unwrapped_const_arg(const ParseStream& ps) {
  const Entry& e = ps.peek();
  if (e.kind == Entry::Kind::Literal) return true;
  if (e.kind == Entry::Kind::Open && e.delimiter == Delimiter::Brace) return true;
  if (e.kind == Entry::Kind::Ident && !e.raw && (e.text == "true" || e.text == "false"))
    return true;
  return e.is_punct('-') && ps.peek_nth(1).kind == Entry::Kind::Literal;
}

void bump_const_arg(ParseStream& ps) {
  if (ps.peek_punct('-')) ps.bump();
  ps.bump();
}

bool peek_const_arg(const ParseStream& ps) {
  if (!ps.peek_group(Delimiter::None)) return peek_unwrapped_const_arg(ps);
  ParseStream c = invisible_contents(ps);
  if (!peek_unwrapped_const_arg(c)) return false;
  bump_const_arg(c);
  return c.eof();
}

Status boxed_type(ParseStream& ps, bool allow_plus, TypePtr& slot) {
  slot = TypePtr::make();
  return parse_type_into(ps, allow_plus, *slot);
}

Status skip_lifetime(ParseStream& ps) {
  if (!peek_lifetime(ps)) return ps.error(messages::kExpectedLifetime);
  bump_lifetime(ps);
  return success();
}

// Whether a type just read as a generic argument can instead be the name
// of an associated item binding (`Item`, `Item<'a>`), should `=` or `:`
// follow. Reading the type first and reinterpreting it avoids a lookahead
// parse at every level of `A<B<C<...>>>`.
bool is_binding_name(const Type& t) {
  return t.kind == Type::Kind::Path && !t.qself && !t.path.leading_colon &&
         t.path.segments.size() == 1 &&
         t.path.segments[0].arguments.kind != PathArguments::Kind::Parenthesized;
}

// The branches below are functions of their own, so that their locals do
// not widen the frame of every level of `A<B<C<...>>>`.

// A `$t:ty` or, when it is no type, a `$e:expr`: an expression is not
// looked into, so a failed reading costs no second one.
void parse_fragment_argument(ParseStream& ps, GenericArgument& arg) {
  ParseStream fork = ps.fork();
  TypePtr ty;
  if (boxed_type(fork, true, ty).ok()) {
    ps.advance_to(fork);
    arg.type = std::move(ty);
    arg.kind = GenericArgument::Kind::Type;
  } else {
    ps.bump();
    arg.kind = GenericArgument::Kind::Const;
  }
}

// `= T`, `= CONST` or `: Bounds` after the name just read as `arg.type`.
Status parse_binding(ParseStream& ps, GenericArgument& arg) {
  if (ps.peek_punct('=')) {
    ps.bump();
    if (peek_const_arg(ps)) {
      bump_const_arg(ps);
      arg.type = TypePtr();
      arg.kind = GenericArgument::Kind::AssocConst;
      return success();
    }
    FW_TRY(boxed_type(ps, true, arg.type));
    arg.kind = GenericArgument::Kind::AssocType;
    return success();
  }
  ps.bump();
  FW_TRY(parse_bounds(ps, true, false));
  arg.type = TypePtr();
  arg.kind = GenericArgument::Kind::Constraint;
  return success();
}

Status parse_generic_argument(ParseStream& ps, GenericArgument& arg) {
  const std::uint32_t start = ps.pos();
  if (peek_lifetime(ps)) {
    bump_lifetime(ps);
    arg.kind = GenericArgument::Kind::Lifetime;
  } else if (peek_const_arg(ps)) {
    bump_const_arg(ps);
    arg.kind = GenericArgument::Kind::Const;
  } else if (ps.peek_group(Delimiter::None)) {
    parse_fragment_argument(ps, arg);
  } else {
    FW_TRY(boxed_type(ps, true, arg.type));
    arg.kind = GenericArgument::Kind::Type;
    if (is_binding_name(*arg.type) && (ps.peek_punct('=') || peek_single_colon(ps)))
      FW_TRY(parse_binding(ps, arg));
  }
  arg.range = ps.since(start);
  return success();
}

// `-> T` after a parameter list, when written.
Status parse_return_type(ParseStream& ps) {
  if (!ps.peek_punct_seq("->")) return success();
  ps.bump_n(2);
  TypePtr ret;
  return boxed_type(ps, false, ret);
}

// `(A, B) -> C` at the parenthesis group.
Status parse_paren_arguments(ParseStream& ps, PathArguments& args) {
  const std::uint32_t start = ps.pos();
  ParseStream contents = ps.group_contents();
  TypePtr scratch;
  FW_TRY(parse_list(contents, ListEnd::Group,
                    [&](ParseStream& c) { return boxed_type(c, true, scratch); }));
  ps.bump();
  FW_TRY(parse_return_type(ps));
  args.kind = PathArguments::Kind::Parenthesized;
  args.range = ps.since(start);
  return success();
}

// `use<'a, T>` precise capturing, at `use`.
Status parse_use_bound(ParseStream& ps) {
  ps.bump_n(2);
  return parse_list(ps, ListEnd::Angle, [](ParseStream& c) -> Status {
    if (peek_lifetime(c)) {
      bump_lifetime(c);
    } else if (c.peek().kind == Entry::Kind::Ident) {
      c.bump();
    } else {
      return c.error(messages::kExpectedLifetimeOrIdentifier);
    }
    return success();
  });
}

bool peek_bound_start(const ParseStream& ps) {
  return peek_lifetime(ps) || ps.peek_group(Delimiter::Parenthesis) ||
         ps.peek_group(Delimiter::None) || ps.peek_punct('?') || ps.peek_punct('~') ||
         ps.peek_ident("for") || ps.peek_ident("const") || ps.peek_ident("async") ||
         ps.peek_ident("use") || peek_path_start(ps);
}

// One bound: a lifetime, `use<...>`, or a trait path with its modifiers
// (`?`, `~const`, `const`, `async`, `for<...>`), possibly parenthesised.
Status parse_bound(ParseStream& ps) {
  if (ps.out_of_stack()) return ps.too_deep();
  if (peek_lifetime(ps)) {
    bump_lifetime(ps);
    return success();
  }
  if (ps.peek_group(Delimiter::Parenthesis)) {
    ParseStream c = ps.group_contents();
    FW_TRY(parse_bound(c));
    FW_TRY(c.expect_end());
    ps.bump();
    return success();
  }
  if (ps.peek_group(Delimiter::None)) {  // `$b:path` (or `$t:ty`) as a bound
    ParseStream c = ps.group_contents();
    FW_TRY(parse_bounds(c, true, true));
    FW_TRY(c.expect_end());
    ps.bump();
    return success();
  }
  if (ps.peek_ident("use") && ps.peek_nth(1).is_punct('<')) return parse_use_bound(ps);
  if (ps.peek_punct('~')) {
    ps.bump();
    if (!ps.peek_ident("const")) return ps.error(messages::kExpectedConst);
    ps.bump();
  } else if (ps.peek_ident("const")) {
    ps.bump();
  }
  if (ps.peek_ident("async")) ps.bump();
  if (ps.peek_punct('?')) ps.bump();
  if (ps.peek_ident("for")) {
    ps.bump();
    FW_TRY(parse_bound_lifetimes(ps));
  }
  if (!peek_path_start(ps)) return ps.error(messages::kExpectedTraitBound);
  Path path;
  return parse_path_into(ps, PathStyle::Type, path);
}

bool peek_bare_fn_start(const ParseStream& ps) {
  return ps.peek_ident("fn") || ps.peek_ident("unsafe") || ps.peek_ident("extern");
}

// `for<'a> unsafe extern "C" fn(a: A, ...) -> R`.
Status parse_bare_fn(ParseStream& ps, Type& t) {
  if (ps.peek_ident("for")) {
    ps.bump();
    FW_TRY(parse_bound_lifetimes(ps));
  }
  if (ps.peek_ident("unsafe")) ps.bump();
  if (ps.peek_ident("extern")) {
    ps.bump();
    if (ps.peek().kind == Entry::Kind::Literal || ps.peek_group(Delimiter::None)) ps.bump();
  }
  if (!ps.peek_ident("fn")) return ps.error(messages::kExpectedFn);
  ps.bump();
  if (!ps.peek_group(Delimiter::Parenthesis)) return ps.error(messages::expected_punct('('));
  ParseStream params = ps.group_contents();
  TypePtr scratch;
  FW_TRY(parse_list(params, ListEnd::Group, [&](ParseStream& c) -> Status {
    FW_TRY(parse_outer_attrs(c));
    if (peek_plain_ident(c) || c.peek_ident("_")) {
      ParseStream after_name = c.fork();
      after_name.bump();
      if (peek_single_colon(after_name)) c.bump_n(2);
    }
    if (c.peek_punct_seq("...")) {  // the variadic part ends the list
      c.bump_n(3);
      if (c.peek_punct(',')) c.bump();
      return c.expect_end();
    }
    return boxed_type(c, true, scratch);
  }));
  ps.bump();
  FW_TRY(parse_return_type(ps));
  t.kind = Type::Kind::BareFn;
  return success();
}

// `( )`, `(T,)`, `(A, B)` or `(T)`, at the group.
Status parse_paren_or_tuple(ParseStream& ps, Type& t) {
  ParseStream c = ps.group_contents();
  t.kind = Type::Kind::Tuple;
  if (!c.eof()) {
    TypePtr first;
    FW_TRY(boxed_type(c, true, first));
    if (c.eof()) {
      t.kind = Type::Kind::Paren;
      t.elem = std::move(first);
    } else {
      t.elems.push_back(std::move(first));
      while (!c.eof()) {
        if (!c.peek_punct(',')) return c.error_expected_punct(messages::expected_punct(','));
        c.bump();
        if (c.eof()) break;
        t.elems.emplace_back();
        FW_TRY(boxed_type(c, true, t.elems.back()));
      }
    }
  }
  ps.bump();
  return success();
}

// `[T]` or `[T; N]`; the length is an expression, skipped whole.
Status parse_slice_or_array(ParseStream& ps, Type& t) {
  ParseStream c = ps.group_contents();
  FW_TRY(boxed_type(c, true, t.elem));
  t.kind = Type::Kind::Slice;
  if (!c.eof()) {
    if (!c.peek_punct(';')) return c.error_expected_punct(messages::kExpectedSemicolonOrBracket);
    c.bump();
    if (c.eof()) return c.error(messages::kExpectedExpression);
    t.kind = Type::Kind::Array;
  }
  ps.bump();
  return success();
}

// A type handed through a macro variable.
Status parse_invisible_group(ParseStream& ps, Type& t) {
  ParseStream c = ps.group_contents();
  FW_TRY(boxed_type(c, true, t.elem));
  FW_TRY(c.expect_end());
  ps.bump();
  t.kind = Type::Kind::Group;
  return success();
}

// `&'a mut T`.
Status parse_reference(ParseStream& ps, Type& t) {
  ps.bump();
  if (peek_lifetime(ps)) {
    FW_ASSIGN(t.lifetime, parse_lifetime(ps));
  }
  if (ps.peek_ident("mut")) {
    ps.bump();
    t.mutability = true;
  }
  t.kind = Type::Kind::Reference;
  return boxed_type(ps, false, t.elem);
}

// `*const T`, `*mut T`.
Status parse_pointer(ParseStream& ps, Type& t) {
  ps.bump();
  if (ps.peek_ident("mut")) {
    t.mutability = true;
  } else if (!ps.peek_ident("const")) {
    return ps.error(messages::kExpectedMutOrConst);
  }
  ps.bump();
  t.kind = Type::Kind::Ptr;
  return boxed_type(ps, false, t.elem);
}

// A path, and what may follow it: `!(...)` of a macro, `+ Bounds` of a
// trait object written without `dyn`.
Status parse_path_type(ParseStream& ps, bool allow_plus, Type& t) {
  FW_TRY(parse_path_into(ps, PathStyle::Type, t.path));
  const Entry& next = ps.peek_nth(1);
  if (ps.peek_punct('!') && next.kind == Entry::Kind::Open && next.delimiter != Delimiter::None) {
    ps.bump_n(2);
    t.kind = Type::Kind::Macro;
  } else if (allow_plus && ps.peek_punct('+')) {
    ps.bump();
    FW_TRY(parse_bounds(ps, true, false));
    t.kind = Type::Kind::TraitObject;
  } else {
    t.kind = Type::Kind::Path;
  }
  return success();
}

// `for<...>` then a function pointer type or bounds; a function of its own
// so that its fork does not widen the frame of every level of nesting.
Status parse_higher_ranked(ParseStream& ps, bool allow_plus, Type& t) {
  ParseStream after_binder = ps.fork();
  after_binder.bump();
  FW_TRY(parse_bound_lifetimes(after_binder));
  if (peek_bare_fn_start(after_binder)) return parse_bare_fn(ps, t);
  t.kind = Type::Kind::TraitObject;
  return parse_bounds(ps, allow_plus, true);
}

Status parse_type_kind(ParseStream& ps, bool allow_plus, Type& t, std::uint32_t start) {
  const Entry& e = ps.peek();
  switch (e.kind) {
    case Entry::Kind::Open:
      if (e.delimiter == Delimiter::Parenthesis) return parse_paren_or_tuple(ps, t);
      if (e.delimiter == Delimiter::Bracket) return parse_slice_or_array(ps, t);
      if (e.delimiter == Delimiter::None) return parse_invisible_group(ps, t);
      return ps.error(messages::kExpectedType);

    case Entry::Kind::Punct:
      if (ps.peek_punct('!')) {
        ps.bump();
        t.kind = Type::Kind::Never;
        return success();
      }
      if (ps.peek_punct('&')) return parse_reference(ps, t);
      if (ps.peek_punct('*')) return parse_pointer(ps, t);
      if (ps.peek_punct('<')) {
        t.kind = Type::Kind::Path;
        return parse_qself_path(ps, PathStyle::Type, t.qself, t.path, start);
      }
      if (peek_colon2(ps)) return parse_path_type(ps, allow_plus, t);
      return ps.error(messages::kExpectedType);

    case Entry::Kind::Ident:
      if (!e.raw) {
        if (e.text == "_") {
          ps.bump();
          t.kind = Type::Kind::Infer;
          return success();
        }
        if (peek_bare_fn_start(ps)) return parse_bare_fn(ps, t);
        if (e.text == "for") return parse_higher_ranked(ps, allow_plus, t);
        if (e.text == "impl" || e.text == "dyn") {
          t.kind = e.text == "impl" ? Type::Kind::ImplTrait : Type::Kind::TraitObject;
          ps.bump();
          return parse_bounds(ps, allow_plus, true);
        }
      }
      if (peek_segment_ident(ps)) return parse_path_type(ps, allow_plus, t);
      return ps.error(messages::kExpectedType);

    default: return ps.error(messages::kExpectedType);
  }
}

// A `$p:path`, read whole; apart from parse_path_into so that its stream
// does not widen the frame of every level of nesting.
Status parse_path_fragment(ParseStream& ps, PathStyle style, Path& path) {
  const std::uint32_t start = ps.pos();
  ParseStream c = ps.group_contents();
  if (c.out_of_stack()) return ps.too_deep();
  FW_TRY(parse_path_into(c, style, path));
  FW_TRY(c.expect_end());
  ps.bump();
  path.range = ps.since(start);
  return success();
}

}  // namespace
}  // namespace fw::parse_type_detail

namespace fw::detail {

Status parse_type_into(ParseStream& ps, bool allow_plus, Type& t) {
  if (ps.out_of_stack()) return ps.too_deep();
  const std::uint32_t start = ps.pos();
  FW_TRY(parse_type_detail::parse_type_kind(ps, allow_plus, t, start));
  t.range = ps.since(start);
  return success();
}

Status parse_path_segments(ParseStream& ps, PathStyle style, Path& path) {
  while (true) {
    if (!peek_segment_ident(ps)) return ps.error(messages::kExpectedIdentifier);
    PathSegment& seg = path.segments.emplace_back();
    const Entry& name = ps.peek();
    seg.ident.text = Text(name.text);
    seg.ident.raw = name.raw;
    seg.ident.span = name.span;
    ps.bump();
    const bool turbofish = peek_colon2(ps) && ps.peek_raw(2).is_punct('<');
    if (style == PathStyle::Type) {
      if (ps.peek_punct('<') || turbofish) {
        FW_TRY(parse_angle_arguments_into(ps, seg.arguments));
      } else if (ps.peek_group(Delimiter::Parenthesis)) {
        FW_TRY(parse_type_detail::parse_paren_arguments(ps, seg.arguments));
      }
    } else if (style == PathStyle::Expr && turbofish) {
      FW_TRY(parse_angle_arguments_into(ps, seg.arguments));
    }
    if (!peek_colon2(ps)) return success();
    ps.bump_n(2);
  }
}

Status parse_path_into(ParseStream& ps, PathStyle style, Path& path) {
  if (ps.peek_group(Delimiter::None))
    return parse_type_detail::parse_path_fragment(ps, style, path);
  const std::uint32_t start = ps.pos();
  if (peek_colon2(ps)) {
    path.leading_colon = true;
    ps.bump_n(2);
  }
  FW_TRY(parse_path_segments(ps, style, path));
  path.range = ps.since(start);
  return success();
}

Status parse_qself_path(ParseStream& ps, PathStyle rest_style, Maybe<QSelf>& qself, Path& path,
                        std::uint32_t start) {
  ps.bump();  // `<`
  QSelf& q = qself.emplace();
  FW_TRY(parse_type_detail::boxed_type(ps, true, q.ty));
  if (ps.peek_ident("as")) {
    ps.bump();
    q.has_as = true;
    FW_TRY(parse_path_into(ps, PathStyle::Type, path));
    q.position = path.segments.size();
  }
  if (!ps.peek_punct('>')) return ps.error_expected_punct(messages::expected_punct('>'));
  ps.bump();
  if (!peek_colon2(ps)) return ps.error_expected_punct(messages::kExpectedPathSep);
  ps.bump_n(2);
  FW_TRY(parse_path_segments(ps, rest_style, path));
  path.range = ps.since(start);
  return success();
}

Status parse_angle_arguments_into(ParseStream& ps, PathArguments& args) {
  const std::uint32_t start = ps.pos();
  if (peek_colon2(ps)) ps.bump_n(2);
  ps.bump();  // `<`
  args.kind = PathArguments::Kind::AngleBracketed;
  // `>` is taken alone whatever follows it: in `Vec<Vec<T>>` and
  // `Item<'a>= T` the next `>` or `=` belongs to the enclosing syntax.
  FW_TRY(parse_list(ps, ListEnd::Angle, [&](ParseStream& c) {
    return parse_type_detail::parse_generic_argument(c, args.args.emplace_back());
  }));
  args.range = ps.since(start);
  return success();
}

Status parse_bounds(ParseStream& ps, bool allow_plus, bool require_one) {
  if (require_one && !parse_type_detail::peek_bound_start(ps))
    return ps.error(messages::kExpectedTraitBound);
  while (parse_type_detail::peek_bound_start(ps)) {
    FW_TRY(parse_type_detail::parse_bound(ps));
    if (!allow_plus || !ps.peek_punct('+')) break;
    ps.bump();
  }
  return success();
}

Status parse_lifetime_bounds(ParseStream& ps) {
  while (peek_lifetime(ps)) {
    bump_lifetime(ps);
    if (!ps.peek_punct('+')) break;
    ps.bump();
  }
  return success();
}

Status parse_bound_lifetimes(ParseStream& ps) {
  if (!ps.peek_punct('<')) return ps.error_expected_punct(messages::expected_punct('<'));
  ps.bump();
  return parse_list(ps, ListEnd::Angle, [](ParseStream& c) -> Status {
    FW_TRY(parse_outer_attrs(c));
    FW_TRY(parse_type_detail::skip_lifetime(c));
    if (peek_single_colon(c)) {
      c.bump();
      FW_TRY(parse_lifetime_bounds(c));
    }
    return success();
  });
}

}  // namespace fw::detail

namespace fw {

Type::~Type() = default;

Result<Type> parse_type(ParseStream& ps) {
  Type t;
  FW_TRY(detail::parse_type_into(ps, true, t));
  return t;
}

Result<Type> parse_type_no_plus(ParseStream& ps) {
  Type t;
  FW_TRY(detail::parse_type_into(ps, false, t));
  return t;
}

}  // namespace fw
