//! The derive behind `faultwise::Error`. Depend on `faultwise`, not on this crate.
//!
//! Everything the derive decides is made by the C++ engine under `engine/`,
//! which this crate links; `faultwise-bridge` carries the tokens across.

use proc_macro::TokenStream;

#[doc = include_str!("../doc/derive_error.md")]
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    faultwise_bridge::derive(cfg!(faultwise_provide), input)
}
