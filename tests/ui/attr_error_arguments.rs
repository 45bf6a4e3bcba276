// Malformed `#[error]` attributes: each derive reports its own fault at the
// tokens that show it.
use faultwise::Error;

#[derive(Error, Debug)]
#[error]
pub struct NoArguments;

#[derive(Error, Debug)]
#[error = "message"]
pub struct NameValue;

#[derive(Error, Debug)]
#[error()]
pub struct Empty;

#[derive(Error, Debug)]
#[error[]]
pub struct EmptyBrackets;

#[derive(Error, Debug)]
#[error(other)]
pub struct Unknown;

#[derive(Error, Debug)]
#[error(r#transparent)]
pub struct RawKeyword;

#[derive(Error, Debug)]
#[error(transparent, "message")]
pub struct AfterTransparent(std::io::Error);

#[derive(Error, Debug)]
pub enum AfterFmtPath {
    #[error(fmt = describe extra)]
    Busy,
}

#[derive(Error, Debug)]
pub enum FmtWithoutEq {
    #[error(fmt)]
    Busy,
}

#[derive(Error, Debug)]
pub enum FmtPathWithoutEq {
    #[error(fmt describe)]
    Busy,
}

fn describe(_: &mut std::fmt::Formatter) -> std::fmt::Result {
    Ok(())
}
