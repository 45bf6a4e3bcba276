pub enum Escapes {
    #[error("\u{1F600} \u{e9} \u{800} \u{4_1} \x41\t\n\r\0\\ \"{0}\"")]
    Unicode(u8),
    #[error(r#"raw "{0}" string"#)]
    Raw(u8),
    #[error("line \
             continued {0}")]
    Continued(u8),
}
