#[error("{inner}")]
pub(in crate::errors) struct Scoped {
    pub(in self::x) inner: u8,
    pub(crate) other: u8,
    pub(super) third: u8,
}
