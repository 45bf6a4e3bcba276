// An optional value. It does what std::optional would for the engine's
// uses (test, `*`, `->`, assignment, emplace, reset), without <optional>:
// every unit includes the syntax tree, and std::optional's layered bases
// cost each of its instances far more code than this; re-measure:
// `bench/engine_units.sh 1` with std::optional in its place.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace fw {

template <class T>
class Maybe {
 public:
  Maybe() : bytes_() {}
  Maybe(T value) : bytes_(), has_(true) { new (&value_) T(std::move(value)); }
  Maybe(const Maybe& other) : bytes_(), has_(other.has_) {
    if (has_) new (&value_) T(other.value_);
  }
  Maybe(Maybe&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
      : bytes_(), has_(other.has_) {
    if (has_) new (&value_) T(std::move(other.value_));
  }
  Maybe& operator=(const Maybe& other) {
    if (this != &other) {
      reset();
      if (other.has_) new (&value_) T(other.value_);
      has_ = other.has_;
    }
    return *this;
  }
  Maybe& operator=(Maybe&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      reset();
      if (other.has_) new (&value_) T(std::move(other.value_));
      has_ = other.has_;
    }
    return *this;
  }
  ~Maybe() { reset(); }

  // A default-made value in place of any held one.
  T& emplace() {
    reset();
    new (&value_) T();
    has_ = true;
    return value_;
  }
  void reset() {
    if (has_) {
      has_ = false;
      value_.~T();
    }
  }

  bool has_value() const { return has_; }
  explicit operator bool() const { return has_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  // An empty Maybe holds zeroed bytes rather than nothing: moving a struct
  // that holds one would otherwise read, as the optimiser's warnings see
  // it, storage never written.
  struct Bytes {
    unsigned char b[sizeof(T)];
  };
  union {
    Bytes bytes_;
    T value_;
  };
  bool has_ = false;
};

}  // namespace fw
