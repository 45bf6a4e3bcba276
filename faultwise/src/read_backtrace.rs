/// What the derive implements, where the compiler has no `provide` API, for
/// a type with a backtrace field.
///
/// The generated method reads the field and does nothing else; it is never
/// called. It stands where the `provide` method would read the field, so
/// that the field is not reported as never read: the compiler counts the
/// methods of an impl of another crate's trait as used.
pub trait ReadBacktrace {
    fn faultwise_read_backtrace(&self);
}
