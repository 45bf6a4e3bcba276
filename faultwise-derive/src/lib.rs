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

use proc_macro::TokenStream;

#[doc = include_str!("../doc/derive_error.md")]
#[cfg_attr(faultwise_provide, allow_internal_unstable(error_generic_member_access))]
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    faultwise_bridge::derive(cfg!(faultwise_provide), input)
}
