pub enum E {
    #[error(fmt = a)]
    #[error(fmt = b extra)]
    A,
}
