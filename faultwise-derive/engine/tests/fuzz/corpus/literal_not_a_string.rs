pub enum Forms {
    #[error(b"bytes")]
    Bytes,
    #[error(c"c string")]
    CString,
}
