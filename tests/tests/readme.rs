//! The README's first example is `examples/readme.rs`, which `cargo test`
//! builds; this keeps the two the same text.

#[test]
fn readme_example_is_the_built_example() {
    let readme = include_str!("../../README.md");
    let start = readme.find("```rust\n").expect("README has a rust example") + "```rust\n".len();
    let len = readme[start..].find("```").expect("the example block ends");
    assert_eq!(
        &readme[start..start + len],
        include_str!("../examples/readme.rs"),
        "README.md and tests/examples/readme.rs differ: copy one to the other"
    );
}
