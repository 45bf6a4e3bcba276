#pragma once

// A growable array, used instead of std::vector throughout the engine: each
// element type of std::vector costs g++ a deep tree of instantiations, and
// the engine has a few dozen of them, compiled again in every unit. This is
// the little the engine asks of an array, out of few small functions.
// Saves about a quarter of the engine's compile (all of it as one unit 2.6-2.9
// s before, 1.9-2.1 s after); re-measure: `bench/engine_units.sh 1`.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>

namespace fw {

template <class T>
class Vec {
 public:
  Vec() = default;
  Vec(std::initializer_list<T> items) {
    reserve(items.size());
    for (const T& item : items) new (data_ + size_++) T(item);
  }
  Vec(const Vec& other) {
    reserve(other.size_);
    for (std::uint32_t i = 0; i < other.size_; ++i) new (data_ + i) T(other.data_[i]);
    size_ = other.size_;
  }
  Vec(Vec&& other) noexcept : data_(other.data_), size_(other.size_), cap_(other.cap_) {
    other.data_ = nullptr;
    other.size_ = other.cap_ = 0;
  }
  Vec& operator=(const Vec& other) {
    if (this != &other) *this = Vec(other);
    return *this;
  }
  Vec& operator=(Vec&& other) noexcept {
    if (this != &other) {
      destroy();
      data_ = other.data_;
      size_ = other.size_;
      cap_ = other.cap_;
      other.data_ = nullptr;
      other.size_ = other.cap_ = 0;
    }
    return *this;
  }
  ~Vec() { destroy(); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void push_back(const T& item) {
    if (size_ == cap_) {
      T copy(item);  // `item` may live in this array
      grow(size_ + 1);
      new (data_ + size_) T(std::move(copy));
    } else {
      new (data_ + size_) T(item);
    }
    ++size_;
  }
  void push_back(T&& item) {
    if (size_ == cap_) {
      T moved(std::move(item));
      grow(size_ + 1);
      new (data_ + size_) T(std::move(moved));
    } else {
      new (data_ + size_) T(std::move(item));
    }
    ++size_;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    push_back(T(std::forward<Args>(args)...));
    return back();
  }
  void pop_back() { data_[--size_].~T(); }
  void clear() {
    for (std::uint32_t i = 0; i < size_; ++i) data_[i].~T();
    size_ = 0;
  }
  // Inserts before `pos`, moving the later items up by one.
  T* insert(const T* pos, T item) {
    std::size_t at = static_cast<std::size_t>(pos - data_);
    push_back(std::move(item));
    for (std::size_t i = size_ - 1; i > at; --i) std::swap(data_[i], data_[i - 1]);
    return data_ + at;
  }
  void reserve(std::size_t n) {
    if (n > cap_) reallocate(n);
  }

 private:
  void grow(std::size_t need) {
    std::size_t n = cap_ < 4 ? 4 : 2 * static_cast<std::size_t>(cap_);
    reallocate(n < need ? need : n);
  }
  void reallocate(std::size_t n);
  void destroy() {
    for (std::uint32_t i = 0; i < size_; ++i) data_[i].~T();
    ::operator delete(data_);
    data_ = nullptr;
    size_ = cap_ = 0;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0, cap_ = 0;
};

template <class T>
void Vec<T>::reallocate(std::size_t n) {
  if (n > UINT32_MAX) throw std::bad_alloc();
  T* fresh = static_cast<T*>(::operator new(n * sizeof(T)));
  for (std::uint32_t i = 0; i < size_; ++i) {
    new (fresh + i) T(std::move(data_[i]));
    data_[i].~T();
  }
  ::operator delete(data_);
  data_ = fresh;
  cap_ = static_cast<std::uint32_t>(n);
}

}  // namespace fw
