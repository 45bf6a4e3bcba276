#[error("{0}")]
pub struct Bounds<'a, T: ~const Clone + use<'a, T> + ?Sized>(pub Box<T>)
where
    T: for<'b> Tr<'b> + const Eq + async Fn() + (Send);
