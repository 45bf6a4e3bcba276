//! Stands in for `FaultwiseProvide` where the compiler has no `provide` API.
//!
//! On such a compiler the derive writes no `provide` method (its build
//! script runs the same probe as this crate's), so generated code never
//! names this trait; a backtrace field is only captured by `#[from]`
//! conversions and read through `ReadBacktrace`. The stand-in keeps
//! `__private` the same on every compiler, should the derive's probe and
//! this crate's ever disagree (different flags for the host and the target).

pub trait FaultwiseProvide {
    #[inline]
    fn faultwise_provide<R: ?Sized>(&self, _request: &mut R) {}
}

impl<T: ?Sized> FaultwiseProvide for T {}
