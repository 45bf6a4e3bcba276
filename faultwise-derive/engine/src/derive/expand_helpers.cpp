/*
 * Builds the token fragments that the struct and enum generators have in common and joins their
 * finished pieces into one expansion. Several of the fragments depend on whether a field's written
 * type is an `Option`, a question that type_parameter_of_option answers for the bounds, the From
 * impl and the error spans alike. Bounds gather in an InferredBounds while the method bodies are
 * built, so assemble has to run last: it turns them into the error impl's where clause.
 */
#include "derive/expand_helpers.h"

#include "builder/quote.h"
#include "tokens/str.h"

namespace fw::expand_helpers_detail {
namespace {

// Tuple fields have no written name and so can't clash.
bool names_a_field(const Vec<Field>& fields, const String& name) {
  for (const Field& f : fields)
    if (f.member.is_named() && f.member.ident().bare() == name) return true;
  return false;
}

}  // namespace
}  // namespace fw::expand_helpers_detail

namespace fw {

// The first field decides the delimiter, since a Rust field list is either all named or all
// positional: fields `a` and `b` give `{ a , b }`, a tuple gives its locals in parentheses. In the
// named form the local also serves as the field name through shorthand. An empty list gives `{}`,
// which Rust accepts as a pattern for unit, tuple and braced forms alike.
TokenStream fields_pat(const Vec<Field>& fields) {
  TokenStream inner;
  if (fields.empty()) return group(Delimiter::Brace, {}, Span::call_site());
  const bool named = fields.front().member.is_named();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) inner.push_back(Token::punct(',', Spacing::Alone, Span::call_site()));
    inner.push_back(fields[i].member.local().token());
  }
  return group(named ? Delimiter::Brace : Delimiter::Parenthesis, inner, Span::call_site());
}

// Pointer arithmetic, so `field` must be an element of `fields` itself and not a copy; the third
// element gives 2.
std::uint32_t position_of(const Vec<Field>& fields, const Field& field) {
  return static_cast<std::uint32_t>(&field - fields.data());
}

// Importing the trait `as _` makes its methods callable without adding a name that could clash
// with the user's.
TokenStream use_as_display(bool needs_as_display) {
  if (!needs_as_display) return {};
  return quote(Span::call_site(), "use :: faultwise :: __private :: AsDisplay as _ ;");
}

void insert_display_bounds(InferredBounds& bounds, const Vec<Field>& fields,
                           const FieldTraits& field_traits) {
  for (const auto& [position, trait] : field_traits) {
    if (position >= fields.size()) continue;
    const Field& field = fields[position];
    // A concrete type either has the trait or fails to compile where it is used, so only types
    // that mention a parameter need a clause.
    if (field.contains_generic) bounds.insert(field.ty->range.tokens(), trait_tokens(trait));
  }
}

// The whole written type is bound, with no Option removed. No `'static` is asked for, because the
// generated code returns the field's own source and not the field.
void insert_transparent_bound(InferredBounds& error_bounds, const Field& only) {
  if (only.contains_generic)
    error_bounds.insert(only.ty->range.tokens(),
                        quote(kCallSite, ":: faultwise :: __private :: Error"));
}

// `source()` returns a `dyn Error + 'static`, hence the lifetime. A field of type `Option<E>`
// yields the bound on `E`.
void insert_source_bound(InferredBounds& error_bounds, const Field& source) {
  if (source.contains_generic)
    error_bounds.insert(unoptional_type(*source.ty),
                        quote(kCallSite, ":: faultwise :: __private :: Error + 'static"));
}

TokenStream from_initializer(const Field& from_field, const Field* backtrace_field,
                             const Field* location_field, const Ident& source_var) {
  const Span cs = Span::call_site();
  // from_impl takes the bare error as its parameter, so an `Option<E>` field has to wrap it again
  // in `Some`.
  TokenStream source_value = type_is_option(*from_field.ty)
                                 ? quote(cs, ":: core :: option :: Option :: Some ( SOURCE_VAR )",
                                         {{"SOURCE_VAR", source_var.token()}})
                                 : TokenStream{source_var.token()};
  TokenStream backtrace_init;
  if (backtrace_field) {
    // At the field's type, where a field that is no backtrace is reported:
    // the conversion cannot build one, beside the error of its read. Without
    // the runtime's `std` feature, capturing is the error, and it is there too.
    const Template value =
        type_is_option(*backtrace_field->ty)
            ? Template(
                  ":: core :: option :: Option :: Some ( :: faultwise :: __private :: Backtrace :: capture ( ) )")
            : Template(
                  ":: core :: convert :: From :: from ( :: faultwise :: __private :: Backtrace :: capture ( ) )");
    backtrace_init = quote(cs, "BACKTRACE_MEMBER : BACKTRACE_VALUE ,",
                           {{"BACKTRACE_MEMBER", backtrace_field->member.to_token()},
                            {"BACKTRACE_VALUE", quote(field_type_span(*backtrace_field), value)}});
  }
  TokenStream location_init;
  if (location_field)
    location_init = quote(cs, "LOCATION_MEMBER : :: core :: panic :: Location :: caller ( ) ,",
                          {{"LOCATION_MEMBER", location_field->member.to_token()}});
  // The optional pieces carry their own trailing commas, so leaving either out still gives a valid
  // literal. There is no `..`, so Rust rejects the conversion if the item has a further field.
  return quote(cs, "{ FROM_MEMBER : SOURCE_VALUE , BACKTRACE_INIT LOCATION_INIT }",
               {{"FROM_MEMBER", from_field.member.to_token()},
                {"SOURCE_VALUE", std::move(source_value)},
                {"BACKTRACE_INIT", std::move(backtrace_init)},
                {"LOCATION_INIT", std::move(location_init)}});
}

// Takes `parts` by value and empties it.
TokenStream assemble(const ImplTarget& target, ExpansionParts parts) {
  // A derived Debug on `E<T>` may hold only where `T : Debug`; bounding `Self` limits the error
  // impl to the parameters for which the error trait's own requirements are met.
  if (has_type_params(target.generics)) {
    const TokenStream self_type{call_site_word("Self")};
    parts.error_bounds.insert(self_type, trait_tokens(Trait::Debug));
    parts.error_bounds.insert(self_type, trait_tokens(Trait::Display));
  }
  TokenStream methods = std::move(parts.source_method);
  extend(methods, std::move(parts.provide_method));
  TokenStream out =
      error_trait_impl(target, parts.error_bounds.augment_where_clause(target.generics),
                       std::move(methods));
  extend(out, std::move(parts.display_impl));
  extend(out, std::move(parts.from_impls));
  extend(out, std::move(parts.backtrace_read));
  return out;
}

// `roles.from` must be set, as it is dereferenced unchecked; the struct and enum callers return
// early without it.
TokenStream from_impl(const RolePlan& roles, const TokenStream& constructor,
                      const ImplTarget& target) {
  const Field& from_field = *roles.from;
  const Span cs = Span::call_site();
  const Span from_span = from_field.attrs.from ? from_field.attrs.from->span : cs;
  const Ident source_var{Text::fixed("source"), false, from_span};
  // An `Option<E>` field gives `From<E>`, not `From<Option<E>>`. The tokens are copied into the
  // function first and moved into the impl header afterwards, so those two steps can't be swapped.
  TokenStream from_type = unoptional_type(*from_field.ty);
  TokenStream track_caller;
  if (roles.location) track_caller = quote(cs, "# [ track_caller ]");
  TokenStream function =
      quote(cs, "TRACK_CALLER fn from ( SOURCE_VAR : FROM_TYPE ) -> Self { CONSTRUCTOR FROM_BODY }",
            {{"TRACK_CALLER", std::move(track_caller)},
             {"SOURCE_VAR", source_var.token()},
             {"FROM_TYPE", from_type},
             {"CONSTRUCTOR", constructor},
             {"FROM_BODY",
              from_initializer(from_field, roles.captured_backtrace, roles.location, source_var)}});
  TokenStream out =
      quote(cs,
            "# [ allow ( deprecated , unused_qualifications , clippy :: elidable_lifetime_names , "
            "clippy :: needless_lifetimes , ) ]");
  const Span at = located_at(from_span);
  // The item's own where clause is passed on as written: the bounds collected for `source` and
  // Display play no part in a conversion.
  extend(out, impl_block(at,
                         quote(at, ":: core :: convert :: From < FROM_TYPE >",
                               {{"FROM_TYPE", std::move(from_type)}}),
                         target, target.split.where_clause, std::move(function)));
  return out;
}

Token formatter_name(const Vec<Field>& fields) {
  String name = kFormatter;
  while (expand_helpers_detail::names_a_field(fields, name)) name = "_" + name;
  return Token::ident(name, kCallSite);
}

// All arms share one `fmt` parameter, so the name must be free in every variant at once. If one
// variant has `__formatter` and another `___formatter`, two passes lead to `____formatter`. The
// lambda reads `name` by reference and so sees each longer candidate.
Token formatter_name(const Vec<Variant>& variants) {
  String name = kFormatter;
  auto taken = [&] {
    for (const Variant& v : variants)
      if (expand_helpers_detail::names_a_field(v.fields, name)) return true;
    return false;
  };
  while (taken()) name = "_" + name;
  return Token::ident(name, kCallSite);
}

// Judges the type as written, by its last path segment: `Option<T>` and `std::option::Option<T>`
// both match, an alias for either does not. The result points into `written` and lives only as
// long as it does; null means the type is not an Option.
const Type* type_parameter_of_option(const Type& written) {
  const Type& ty = unwrap_groups(written);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return nullptr;
  const PathSegment& last = ty.path.segments.back();
  if (last.ident.raw || last.ident.text != "Option") return nullptr;
  if (last.arguments.kind != PathArguments::Kind::AngleBracketed) return nullptr;
  // Exactly one argument, and it must be a type; a lifetime or const argument is turned down
  // below.
  if (last.arguments.args.size() != 1) return nullptr;
  const GenericArgument& arg = last.arguments.args.front();
  if (arg.kind != GenericArgument::Kind::Type || !arg.type) return nullptr;
  return arg.type.get();
}

bool type_is_option(const Type& ty) { return type_parameter_of_option(ty) != nullptr; }

bool source_is_reference(const Type& ty) {
  const Type* inner = type_parameter_of_option(ty);
  return unwrap_groups(inner ? *inner : ty).kind == Type::Kind::Reference;
}

// Removes one layer only: `Option<Option<E>>` gives `Option<E>`. Any other type comes back whole.
TokenStream unoptional_type(const Type& ty) {
  const Type* inner = type_parameter_of_option(ty);
  return (inner ? inner : &ty)->range.tokens();
}

// For `Option<&'static io::Error>` the Option is dropped, the reference followed, and the span of
// `Error` returned. A type that is no path, such as a tuple, falls back to its first token.
Span field_type_span(const Field& field) {
  const Type* inner = type_parameter_of_option(*field.ty);
  const Type* ty = inner ? inner : field.ty;
  // Through references (`&'static str`), to the name of what they point at.
  while ((ty->kind == Type::Kind::Reference || ty->kind == Type::Kind::Paren) && ty->elem)
    ty = ty->elem.get();
  return located_at(ty->kind == Type::Kind::Path && !ty->path.segments.empty()
                        ? ty->path.segments.back().ident.span
                        : ty->range.first_span());
}

TokenStream as_dyn_error_call(const Field& field) {
  return quote(field_type_span(field), ". as_dyn_error ( )");
}

// Every token of the argument sits at the type, so that the argument the
// compiler reports is the type.
TokenStream backtrace_of_field(const Field& field) {
  const Span at = field_type_span(field);
  Token member = field.member.to_token();
  member.span = at;
  return quote(at,
               ":: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( & self . MEMBER )",
               {{"MEMBER", member}});
}

// The match arm must have bound the field under the name `backtrace`, since the template spells
// that word out.
TokenStream backtrace_of_binding(const Field& field) {
  const Span at = field_type_span(field);
  return quote(at,
               ":: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( backtrace )");
}

}  // namespace fw
