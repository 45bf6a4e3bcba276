#pragma once

// Byte strings, used instead of std::string and std::string_view throughout
// the engine: in C++20 mode libstdc++ instantiates std::string's members in
// every unit that includes <string>, which cost each unity unit more than
// all of the engine's own headers together. `Str` is a view (pointer and
// length, usable at compile time, as templates and character classes are);
// `String` owns its bytes and grows geometrically. Only what the engine
// asks of them, with the semantics of the std members they replace
// (`npos`, the bounds of `substr`, byte-wise unsigned ordering), so that no
// output depends on which is used. Re-measure: `bench/engine_units.sh 1`.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace fw {

// What `substr` and friends throw for a position past the end, as the std
// members do (out of line, so no unit carries the exception's code).
[[noreturn]] void str_out_of_range();

// A type with `data()` and `size()` over chars.
template <class T>
concept CharSequence = requires(const T& s) {
  s.size();
  static_cast<const char*>(s.data());
};

class Str {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Str() = default;
  constexpr Str(const char* p, std::size_t n) : p_(p), n_(n) {}
  constexpr Str(const char* s) : p_(s), n_(length_of(s)) {}
  // Anything with `data()` and `size()` over chars: a `String`, a `Text`,
  // or a std string in the tests and tools.
  template <CharSequence T>
  constexpr Str(const T& s) : p_(s.data()), n_(s.size()) {}

  constexpr const char* data() const { return p_; }
  constexpr std::size_t size() const { return n_; }
  constexpr std::size_t length() const { return n_; }
  constexpr bool empty() const { return n_ == 0; }
  constexpr char operator[](std::size_t i) const { return p_[i]; }
  constexpr const char* begin() const { return p_; }
  constexpr const char* end() const { return p_ + n_; }
  constexpr char front() const { return p_[0]; }
  constexpr char back() const { return p_[n_ - 1]; }

  constexpr void remove_prefix(std::size_t n) {
    p_ += n;
    n_ -= n;
  }
  constexpr void remove_suffix(std::size_t n) { n_ -= n; }

  // The bytes from `pos`, at most `n` of them; `pos` past the end throws.
  constexpr Str substr(std::size_t pos, std::size_t n = npos) const {
    if (pos > n_) str_out_of_range();
    return Str(p_ + pos, n < n_ - pos ? n : n_ - pos);
  }

  constexpr std::size_t find(char c, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < n_; ++i)
      if (p_[i] == c) return i;
    return npos;
  }
  constexpr std::size_t find(Str s, std::size_t pos = 0) const {
    if (pos > n_ || s.n_ > n_ - pos) return npos;
    for (std::size_t i = pos; i <= n_ - s.n_; ++i)
      if (equal(Str(p_ + i, s.n_), s)) return i;
    return npos;
  }
  constexpr std::size_t find_first_of(Str set, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < n_; ++i)
      if (set.find(p_[i]) != npos) return i;
    return npos;
  }
  constexpr bool starts_with(Str s) const { return n_ >= s.n_ && equal(Str(p_, s.n_), s); }
  constexpr bool starts_with(char c) const { return n_ > 0 && p_[0] == c; }
  constexpr bool ends_with(Str s) const {
    return n_ >= s.n_ && equal(Str(p_ + n_ - s.n_, s.n_), s);
  }
  constexpr bool ends_with(char c) const { return n_ > 0 && p_[n_ - 1] == c; }

  static constexpr bool equal(Str a, Str b) {
    if (a.n_ != b.n_) return false;
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < a.n_; ++i)
        if (a.p_[i] != b.p_[i]) return false;
      return true;
    }
    return a.n_ == 0 || std::memcmp(a.p_, b.p_, a.n_) == 0;
  }
  // Negative, zero or positive as `a` orders before, with or after `b`:
  // bytes compared as unsigned, then the shorter first.
  static constexpr int compare(Str a, Str b) {
    const std::size_t n = a.n_ < b.n_ ? a.n_ : b.n_;
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a.p_[i]), y = static_cast<unsigned char>(b.p_[i]);
        if (x != y) return x < y ? -1 : 1;
      }
    } else if (n != 0) {
      if (int c = std::memcmp(a.p_, b.p_, n)) return c;
    }
    return a.n_ == b.n_ ? 0 : a.n_ < b.n_ ? -1 : 1;
  }

 private:
  static constexpr std::size_t length_of(const char* s) {
    if (!std::is_constant_evaluated()) return std::strlen(s);
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
  }

  const char* p_ = "";
  std::size_t n_ = 0;
};

// At namespace scope, so that they compare a `String`, a `Text` or a
// literal with one another too.
constexpr bool operator==(Str a, Str b) { return Str::equal(a, b); }
constexpr bool operator<(Str a, Str b) { return Str::compare(a, b) < 0; }
constexpr bool operator>(Str a, Str b) { return Str::compare(a, b) > 0; }
constexpr bool operator<=(Str a, Str b) { return Str::compare(a, b) <= 0; }
constexpr bool operator>=(Str a, Str b) { return Str::compare(a, b) >= 0; }

// An owning byte string. Not NUL-terminated; `data()` is never null.
class String {
 public:
  static constexpr std::size_t npos = Str::npos;

  String() = default;
  String(const char* s) : String(Str(s)) {}
  String(const char* p, std::size_t n) { append(p, n); }
  String(std::size_t count, char c) { append(count, c); }
  // From a view, or anything with `data()` and `size()` over chars.
  template <CharSequence T>
  String(const T& s) {
    append(s.data(), s.size());
  }
  String(const String& other) : String(Str(other)) {}
  String(String&& other) noexcept : p_(other.p_), n_(other.n_), cap_(other.cap_) {
    other.p_ = empty_buffer();
    other.n_ = other.cap_ = 0;
  }
  String& operator=(const String& other) {
    if (this != &other) {
      n_ = 0;
      append(other.p_, other.n_);
    }
    return *this;
  }
  String& operator=(String&& other) noexcept {
    if (this != &other) {
      release();
      p_ = other.p_;
      n_ = other.n_;
      cap_ = other.cap_;
      other.p_ = empty_buffer();
      other.n_ = other.cap_ = 0;
    }
    return *this;
  }
  ~String() { release(); }

  // Converts to a std string (tests and tools), which this header cannot
  // name: any type with `c_str()` that can be made from bytes.
  template <class S>
  requires requires(const S& s) {
    s.c_str();
  } && std::is_constructible_v<S, const char*, std::size_t>
  operator S() const { return S(p_, n_); }

  const char* data() const { return p_; }
  char* data() { return p_; }
  std::size_t size() const { return n_; }
  std::size_t length() const { return n_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return n_ == 0; }
  char operator[](std::size_t i) const { return p_[i]; }
  char& operator[](std::size_t i) { return p_[i]; }
  const char* begin() const { return p_; }
  const char* end() const { return p_ + n_; }
  char* begin() { return p_; }
  char* end() { return p_ + n_; }
  char front() const { return p_[0]; }
  char back() const { return p_[n_ - 1]; }
  char& back() { return p_[n_ - 1]; }
  Str view() const { return Str(p_, n_); }

  String substr(std::size_t pos, std::size_t n = npos) const {
    return String(view().substr(pos, n));
  }
  std::size_t find(char c, std::size_t pos = 0) const { return view().find(c, pos); }
  std::size_t find(Str s, std::size_t pos = 0) const { return view().find(s, pos); }
  std::size_t find_first_of(Str set, std::size_t pos = 0) const {
    return view().find_first_of(set, pos);
  }
  bool starts_with(Str s) const { return view().starts_with(s); }
  bool starts_with(char c) const { return view().starts_with(c); }
  bool ends_with(Str s) const { return view().ends_with(s); }
  bool ends_with(char c) const { return view().ends_with(c); }

  void reserve(std::size_t n) {
    if (n > cap_) reallocate(n);
  }
  void clear() { n_ = 0; }
  void push_back(char c) {
    if (n_ == cap_) grow(n_ + 1);
    p_[n_++] = c;
  }
  void pop_back() { --n_; }
  // Appends `n` bytes, which may lie in this string.
  String& append(const char* p, std::size_t n);
  String& append(Str s) { return append(s.data(), s.size()); }
  String& assign(const char* p, std::size_t n) {
    n_ = 0;
    return append(p, n);
  }
  String& append(std::size_t count, char c);
  String& operator+=(Str s) { return append(s.data(), s.size()); }
  String& operator+=(const char* s) { return append(Str(s)); }
  String& operator+=(char c) {
    push_back(c);
    return *this;
  }

 private:
  static char* empty_buffer() { return const_cast<char*>(""); }
  void grow(std::size_t need);  // geometrically, to at least `need`
  void reallocate(std::size_t n);
  void release() {
    if (cap_ != 0) ::operator delete(p_);
  }

  char* p_ = empty_buffer();  // never written while `cap_` is 0
  std::uint32_t n_ = 0, cap_ = 0;
};

String operator+(Str a, Str b);
String operator+(Str a, char b);
String operator+(char a, Str b);
// A temporary on the left grows in place. Templates, so that a literal on
// the left is never taken for a temporary `String`.
template <class S>
requires std::is_same_v<S, String> String operator+(S&& a, Str b) { return std::move(a.append(b)); }
template <class S>
requires std::is_same_v<S, String> String operator+(S&& a, char b) { return std::move(a += b); }

// `n` in decimal, as std::to_string writes it: written into the end of
// `digits`, and the view of them returned, for callers that keep no copy.
Str decimal_into(std::uint64_t n, char (&digits)[20]);
String decimal(std::uint64_t n);

}  // namespace fw
