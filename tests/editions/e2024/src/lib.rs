//! The derive in an edition-2024 crate, where `gen` is a keyword: a field
//! written `r#gen` must stay raw in every local the derive makes of it.

use faultwise::Error;

#[derive(Error, Debug)]
#[error("{gen}")]
pub struct Generated {
    r#gen: String,
}

#[derive(Error, Debug)]
pub enum Stage {
    #[error("stage {gen:?} {n}", n = r#gen.len())]
    Gen { r#gen: String },
    #[error("from")]
    From {
        #[from]
        r#gen: std::fmt::Error,
    },
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::error::Error as _;

    #[test]
    fn raw_keyword_fields() {
        assert_eq!(Generated { r#gen: "g".into() }.to_string(), "g");
        assert_eq!(Stage::Gen { r#gen: "ab".into() }.to_string(), "stage \"ab\" 2");
        let converted = Stage::from(std::fmt::Error);
        assert_eq!(converted.to_string(), "from");
        assert!(converted.source().is_some());
    }
}
