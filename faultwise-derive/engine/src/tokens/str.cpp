/*
 * Implements growth, appending, concatenation and decimal output for the owning byte string. An
 * append that finds too little room goes through `grow`, which picks a size, and `reallocate`,
 * which moves the bytes. The `+` operators reserve the exact total first, so their appends do not
 * reallocate again.
 */
#include "tokens/str.h"

#include <exception>
#include <new>

namespace fw::str_detail {
namespace {

struct OutOfRange final : std::exception {
  const char* what() const noexcept override { return "string position out of range"; }
};

}  // namespace
}  // namespace fw::str_detail

namespace fw {

void str_out_of_range() { throw str_detail::OutOfRange(); }

String& String::append(const char* p, std::size_t n) {
  if (n == 0) return *this;
  if (n > cap_ - n_) {
    // `p` may point into this string, whose bytes move.
    const bool inside = cap_ != 0 && p >= p_ && p < p_ + n_;
    const std::size_t offset = inside ? static_cast<std::size_t>(p - p_) : 0;
    grow(n_ + n);
    if (inside) p = p_ + offset;
  }
  std::memmove(p_ + n_, p, n);
  n_ += static_cast<std::uint32_t>(n);
  return *this;
}

String& String::append(std::size_t count, char c) {
  reserve(n_ + count);
  for (std::size_t i = 0; i < count; ++i) p_[n_++] = c;
  return *this;
}

void String::grow(std::size_t need) {
  // The first buffer is 16 bytes, then capacity doubles unless `need` is larger: from 16, needing
  // 17 gives 32, needing 50 gives 50.
  const std::size_t n = cap_ < 16 ? 16 : 2 * static_cast<std::size_t>(cap_);
  reallocate(n < need ? need : n);
}

void String::reallocate(std::size_t n) {
  if (n > UINT32_MAX) throw std::bad_alloc();
  char* fresh = static_cast<char*>(::operator new(n));
  if (n_ != 0) std::memcpy(fresh, p_, n_);
  // Freed only after the copy, and after the allocation too, so a throw leaves the string
  // unchanged.
  release();
  p_ = fresh;
  cap_ = static_cast<std::uint32_t>(n);
}

String operator+(Str a, Str b) {
  String out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

String operator+(Str a, char b) {
  String out;
  out.reserve(a.size() + 1);
  out.append(a);
  out.push_back(b);
  return out;
}

String operator+(char a, Str b) {
  String out;
  out.reserve(1 + b.size());
  out.push_back(a);
  out.append(b);
  return out;
}

Str decimal_into(std::uint64_t n, char (&digits)[20]) {
  // Remainders give the lowest digit first, so digits fill from the back: 407 takes indexes 17 to
  // 19. The loop runs once even for 0, giving "0".
  std::size_t i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return Str(digits + i, sizeof digits - i);
}

String decimal(std::uint64_t n) {
  char digits[20];
  return String(decimal_into(n, digits));
}

}  // namespace fw
