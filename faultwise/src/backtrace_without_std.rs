//! Stands in for `std::backtrace::Backtrace` without the `std` feature.
//!
//! A `#[from]` conversion into a type with a backtrace field captures one
//! through `__private::Backtrace::capture()`, written at the field. Without
//! `std` there is nothing to capture; rather than leave the name missing
//! (which the compiler reports as a path it cannot find), `capture` exists
//! and requires of the field's type a trait that nothing implements, whose
//! message says what to do. It returns whatever the field needs, so that the
//! requirement is the one error. Where the compiler has `provide`, the
//! derive offers the field as this type, and the mismatch names it.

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
