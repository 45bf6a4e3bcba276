// The engine's strings answer as std::string_view and std::string do, the
// edges included (positions at and past the end, empty needles, bytes
// above 0x7F in the ordering), and a string grows from its own bytes.
#include "tokens/str.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "tokens/str_std.h"

namespace fw {
namespace {

int sign(int c) { return (c > 0) - (c < 0); }

TEST(Str, SearchesAndSlicesAsStringView) {
  const char* const texts[] = {"", "a", "abcabc", "{}{x}", "\xc3\xa9z\x80", "aaa"};
  const char* const needles[] = {"", "a", "bc", "abcabcd", "}", "\x80", "aa", "{}"};
  for (const char* text : texts) {
    const std::string_view sv = text;
    const Str s = text;
    for (std::size_t pos = 0; pos <= sv.size() + 2; ++pos) {
      SCOPED_TRACE(std::string(text) + " @" + std::to_string(pos));
      for (const char* needle : needles) {
        EXPECT_EQ(s.find(needle, pos), sv.find(needle, pos)) << needle;
        EXPECT_EQ(s.find_first_of(needle, pos), sv.find_first_of(needle, pos)) << needle;
      }
      EXPECT_EQ(s.find('a', pos), sv.find('a', pos));
      if (pos > sv.size()) {
        EXPECT_THROW(static_cast<void>(s.substr(pos)), std::exception);
        continue;
      }
      for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{4}, Str::npos})
        EXPECT_EQ(std_view(s.substr(pos, n)), sv.substr(pos, n));
    }
    EXPECT_EQ(s.find("", Str::npos), sv.find("", std::string_view::npos));
    EXPECT_EQ(s.find("a", Str::npos), sv.find("a", std::string_view::npos));
  }
}

TEST(Str, OrdersAsStringView) {
  // Bytes compare as unsigned; a prefix orders first.
  const char* const texts[] = {"", "a", "ab", "b", "B", "\x80", "\xff", "a\x80", "_", "Self"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      SCOPED_TRACE(std::string(a) + " <> " + b);
      const std::string_view x = a, y = b;
      EXPECT_EQ(sign(Str::compare(a, b)), sign(x.compare(y)));
      EXPECT_EQ(Str(a) < Str(b), x < y);
      EXPECT_EQ(Str(a) == Str(b), x == y);
      EXPECT_EQ(Str(a).starts_with(b), x.starts_with(y));
      EXPECT_EQ(Str(a).ends_with(b), x.ends_with(y));
    }
  }
  static_assert(Str("abc") < Str("abd") && Str("ab") < Str("abc") && Str("abc") == "abc");
  static_assert(Str("x{y}").find('{') == 1 && Str("x").find('{') == Str::npos);
}

TEST(String, GrowsFromItsOwnBytesAndMovesCheaply) {
  String s = "ab";
  for (int i = 0; i < 6; ++i) s.append(s.data(), s.size());  // past several reallocations
  EXPECT_EQ(s.size(), 128u);
  EXPECT_EQ(s.substr(126), "ab");
  s += s.view().substr(0, 3);
  EXPECT_EQ(s.size(), 131u);
  EXPECT_TRUE(s.ends_with("aba"));

  const char* bytes = s.data();
  String moved = std::move(s);
  EXPECT_EQ(moved.data(), bytes);
  EXPECT_TRUE(s.empty());  // NOLINT(bugprone-use-after-move): a moved-from string is empty
  String copy = moved;
  copy.clear();
  EXPECT_EQ(moved.size(), 131u);

  // A temporary on the left is appended to; the rest make a new string.
  EXPECT_EQ("_" + decimal(7) + '-' + String(2, '#') + Str("x"), "_7-##x");
  EXPECT_EQ(std::string(String("std")), "std");
}

TEST(String, DecimalAsToString) {
  for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{10}, std::uint64_t{255},
                          std::uint64_t{4294967296}, UINT64_MAX})
    EXPECT_EQ(decimal(n), std::to_string(n));
}

}  // namespace
}  // namespace fw
