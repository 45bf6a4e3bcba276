// A move-only owning pointer. It does what std::unique_ptr would, without
// <memory>: the engine is compiled in every user's build, and that header
// alone adds a fifth to the cost of each unit; re-measure:
// `bench/engine_units.sh 1`.
#pragma once

#include <utility>

namespace fw {

template <class T>
class Box {
 public:
  Box() = default;
  explicit Box(T* owned) : p_(owned) {}
  Box(Box&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Box& operator=(Box&& other) noexcept {
    if (this != &other) {
      delete p_;
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() { delete p_; }

  template <class... Args>
  static Box make(Args&&... args) {
    return Box(new T(std::forward<Args>(args)...));
  }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace fw
