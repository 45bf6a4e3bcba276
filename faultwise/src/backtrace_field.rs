use std::backtrace::Backtrace;

/// What the type of the error's backtrace field must be. Generated code
/// reads the field as `BacktraceField::faultwise_backtrace(&field)`, on
/// every compiler (with `provide` to offer it, without to read it), so a
/// field of another type gets this one error, at its type, on all of them.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a backtrace, so this field cannot be the error's backtrace",
    label = "the error's backtrace, which must be a `std::backtrace::Backtrace`",
    note = "a field is the backtrace when it is marked `#[backtrace]` or its type is named \
            `Backtrace`; `Error::provide` offers it as a `std::backtrace::Backtrace`",
    note = "give it the type `Backtrace` or `Option<Backtrace>`; a source that offers its own \
            backtrace is marked `#[source]` (or `#[from]`) beside `#[backtrace]`"
)]
pub trait BacktraceField {
    fn faultwise_backtrace(&self) -> Option<&Backtrace>;
}

impl BacktraceField for Backtrace {
    #[inline]
    fn faultwise_backtrace(&self) -> Option<&Backtrace> {
        Some(self)
    }
}

impl BacktraceField for Option<Backtrace> {
    #[inline]
    fn faultwise_backtrace(&self) -> Option<&Backtrace> {
        self.as_ref()
    }
}
