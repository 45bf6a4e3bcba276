// The engine's growable array: growth with an element of its own, copies,
// moves and inserts, each destroying exactly what it made.
#include "tokens/vec.h"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

// Counts live objects, so that every path is seen to destroy what it made.
struct Counted {
  static int live;
  std::string text;
  explicit Counted(std::string t) : text(std::move(t)) { ++live; }
  Counted(const Counted& o) : text(o.text) { ++live; }
  Counted(Counted&& o) noexcept : text(std::move(o.text)) { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) noexcept = default;
  ~Counted() { --live; }
};
int Counted::live = 0;

std::string joined(const Vec<Counted>& v) {
  std::string out;
  for (const Counted& c : v) out += c.text;
  return out;
}

TEST(Vec, GrowsCopiesMovesAndDestroysEverything) {
  {
    Vec<Counted> v;
    for (char c = 'a'; c <= 'j'; ++c) v.push_back(Counted(std::string(1, c)));
    // An element of the array itself, pushed while the array is full.
    while (v.size() < v.capacity()) v.push_back(Counted("-"));
    v.push_back(v[0]);
    EXPECT_EQ(v.back().text, "a");
    Vec<Counted> copy = v;
    Vec<Counted> moved = std::move(v);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(joined(copy), joined(moved));
    copy.pop_back();
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(Counted::live, static_cast<int>(moved.size()));
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(Vec, InsertsAtEveryPosition) {
  Vec<Counted> v{Counted("b"), Counted("d")};
  v.insert(v.begin(), Counted("a"));
  v.insert(v.begin() + 2, Counted("c"));
  v.insert(v.end(), Counted("e"));
  EXPECT_EQ(joined(v), "abcde");
  v.emplace_back("f");
  EXPECT_EQ(joined(v), "abcdef");
}

}  // namespace
}  // namespace fw
