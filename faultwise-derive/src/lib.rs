//! The derive behind `faultwise::Error`. Depend on `faultwise`, not on this crate.
//!
//! Everything the derive decides is made by the C++ engine under `engine/`,
//! which this crate links; `faultwise-bridge` carries the tokens across.

// Where the compiler has `provide`, the derive's `provide` methods name the
// unstable `core::error::Request`. `allow_internal_unstable` lets code the
// derive writes do so in a crate that has not enabled
// `error_generic_member_access`, so that a type with a backtrace field
// compiles on every channel exactly when it compiles on stable. An opt-in
// cargo feature could not give that: features are unified across the build,
// so one crate turning it on would break every crate without the gate.
#![cfg_attr(faultwise_provide, feature(allow_internal_unstable))]
#![cfg_attr(faultwise_provide, allow(internal_features))]

use proc_macro::{Group, Span, TokenStream, TokenTree};

#[doc = include_str!("../doc/derive_error.md")]
#[cfg_attr(faultwise_provide, allow_internal_unstable(error_generic_member_access))]
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    faultwise_bridge::derive(cfg!(faultwise_provide), input)
}

/// Writes the runtime's `provide` items: given `{ items } { stand-in }`, the
/// first group where this compiler has the `provide` API, otherwise the
/// second. The first group's tokens get this macro's call-site spans, which
/// `allow_internal_unstable` covers, so the runtime names the API without a
/// feature gate and needs no build script of its own to probe for it. Not a
/// public interface.
#[doc(hidden)]
#[cfg_attr(faultwise_provide, allow_internal_unstable(error_generic_member_access))]
#[proc_macro]
pub fn __provide_support(input: TokenStream) -> TokenStream {
    let mut groups = input.into_iter();
    let (Some(TokenTree::Group(available)), Some(TokenTree::Group(stand_in)), None) =
        (groups.next(), groups.next(), groups.next())
    else {
        return "::core::compile_error! { \"expected `{ items } { stand-in items }`\" }".parse().unwrap();
    };
    if cfg!(faultwise_provide) {
        at_call_site(available.stream(), 0)
    } else {
        stand_in.stream()
    }
}

/// `tokens` with every span the call site, nested groups included (below a
/// depth no runtime item reaches, groups are left as they are).
fn at_call_site(tokens: TokenStream, depth: usize) -> TokenStream {
    let mut out = TokenStream::new();
    for mut tree in tokens {
        if let TokenTree::Group(group) = &tree {
            if depth < 32 {
                let inner = at_call_site(group.stream(), depth + 1);
                tree = TokenTree::Group(Group::new(group.delimiter(), inner));
            }
        }
        tree.set_span(Span::call_site());
        out.extend([tree]);
    }
    out
}
