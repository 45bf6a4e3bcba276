/*
 * Keeps the engine's table of helper attributes equal to the list the Rust crate declares, by
 * reading the crate's source as text when the test runs and comparing both as sets, so order does
 * not matter.
 */
#include "derive/helper_attrs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tokens/str_std.h"

namespace fw {
namespace {

// The names in `attributes(...)` of the derive's `#[proc_macro_derive]`, as
// faultwise-derive/src/lib.rs declares them to rustc; empty if not found.
std::set<std::string> declared_to_rustc() {
  std::ifstream file(FAULTWISE_DERIVE_LIB_RS);
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::string derive = "#[proc_macro_derive(Error, attributes(";
  // The marker must match character for character. An unreadable file or a reformatted attribute
  // gives an empty set.
  const std::size_t start = source.find(derive);
  std::set<std::string> names;
  if (start == std::string::npos) return names;
  const std::size_t end = source.find(')', start);
  std::stringstream list(source.substr(start + derive.size(), end - start - derive.size()));
  for (std::string name; std::getline(list, name, ',');) {
    // Trims each name; the blank piece after a trailing comma is dropped.
    const std::size_t first = name.find_first_not_of(" \n");
    const std::size_t last = name.find_last_not_of(" \n");
    if (first != std::string::npos) names.insert(name.substr(first, last - first + 1));
  }
  return names;
}

TEST(HelperAttrs, TableNamesWhatTheDeriveDeclaresToRustc) {
  std::set<std::string> table;
  for (const HelperAttr& h : kHelperAttrs) table.insert(std_string(h.name));
  EXPECT_EQ(declared_to_rustc(), table) << FAULTWISE_DERIVE_LIB_RS;
}

}  // namespace
}  // namespace fw
