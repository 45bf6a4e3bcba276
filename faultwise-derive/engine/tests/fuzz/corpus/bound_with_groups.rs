#[error("{0} {1:?}")]
pub struct Wrapped<T>(pub Foo<T, { 1 + 1 }, [T; 2]>, pub Bar<[T; { N }], { -1 }, -2>);
