#pragma once
// Arrays numbered from 1, as the report and every message number junctions and channels,
// so no index conversion stands between the computation and what is printed.

#include <algorithm>
#include <array>
#include <cassert>

namespace halveron::model {

inline constexpr int kCapacity = 1000;  // elements per junction or channel array

template <typename T, int N = kCapacity>
class OneBased {
 public:
  T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return data_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return data_[static_cast<std::size_t>(i - 1)];
  }
  void fill(const T& value) { data_.fill(value); }
  static constexpr int capacity() { return N; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }

 private:
  std::array<T, N> data_{};
};

using RealArray = OneBased<float>;

}  // namespace halveron::model
