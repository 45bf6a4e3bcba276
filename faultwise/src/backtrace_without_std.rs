//! Stands in for `std::backtrace::Backtrace` without the `std` feature.
//!
//! A `#[from]` conversion into a type with a backtrace field captures one
//! through `__private::Backtrace::capture()`, written at the field. Without
//! `std` there is nothing to capture; rather than leave the name missing
//! (which the compiler reports as a path it cannot find), `capture` exists
//! and requires of the field's type a trait that nothing implements, whose
//! message says what to do. It returns whatever the field needs, so that the
//! requirement is the one error. Generated code reads a backtrace field
//! through `BacktraceField`, which here takes any field and offers nothing,
//! so a backtrace field that no conversion fills builds as any other field,
//! with `provide` or without.

#[diagnostic::on_unimplemented(
    message = "backtraces need the `std` feature of `faultwise`",
    label = "this backtrace field is captured by a `#[from]` conversion",
    note = "`std` is a default feature: remove `default-features = false`, or add `features = [\"std\"]`"
)]
pub trait BacktraceNeedsStd {}

pub struct BacktracesNeedTheStdFeature;

impl BacktracesNeedTheStdFeature {
    pub fn capture<Field: BacktraceNeedsStd>() -> Field {
        unreachable!()
    }
}

/// Without `std` there is no backtrace to offer: a backtrace field is read
/// as any field is, and `provide` finds none in it.
pub trait BacktraceField {
    fn faultwise_backtrace(&self) -> Option<&BacktracesNeedTheStdFeature>;
}

impl<T: ?Sized> BacktraceField for T {
    #[inline]
    fn faultwise_backtrace(&self) -> Option<&BacktracesNeedTheStdFeature> {
        None
    }
}
