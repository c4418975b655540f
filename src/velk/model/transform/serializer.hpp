#ifndef VELK_MODEL_TRANSFORM_SERIALIZER_HPP
#define VELK_MODEL_TRANSFORM_SERIALIZER_HPP

#include <velk/model/transform/lb_free.hpp>
#include <velk/model/transform/lub_free.hpp>

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk {
namespace io {
namespace internal {
// The storage-capacity std::runtime_error of the serializer.
[[noreturn]] void throw_serializer_capacity(std::size_t capacity,
                                            std::size_t size,
                                            std::size_t position);
}  // namespace internal

// Fills an unconstrained vector from the front, in the order the
// deserializer reads it, applying the inverse transforms. Every value of a
// variable is checked before the first of them is written. Borrows the
// output, which the caller has sized.
template <typename T>
class serializer {
 public:
  // From a std::vector or an Eigen vector: anything with data() and size().
  template <typename Vec>
  explicit serializer(Vec& out) : storage(out.data()), capacity(out.size()) {}

  // Fails with the storage-capacity error unless n more values fit.
  void check_r_capacity(std::size_t n) const {
    if (capacity - position < n)
      internal::throw_serializer_capacity(capacity, n, position);
  }

  void write(T x) {
    check_r_capacity(1);
    storage[position] = x;
    ++position;
  }

  void write_free_lb(int lb, const std::vector<T>& x) {
    for (const T& v : x) velk::math::check_lb_free(v, lb);
    for (const T& v : x) write(velk::math::lb_free(v, lb));
  }

  void write_free_lub(int lb, int ub, const std::vector<T>& x) {
    for (const T& v : x) velk::math::check_lub_free(v, lb, ub);
    for (const T& v : x) write(velk::math::lub_free(v, lb, ub));
  }

  void write_free_lub(int lb, int ub, const std::vector<std::vector<T>>& x) {
    for (const std::vector<T>& inner : x)
      for (const T& v : inner) velk::math::check_lub_free(v, lb, ub);
    for (const std::vector<T>& inner : x)
      for (const T& v : inner) write(velk::math::lub_free(v, lb, ub));
  }

 private:
  T* storage;
  std::size_t capacity;
  std::size_t position = 0;
};

template <typename Vec>
serializer(Vec&)
    -> serializer<std::decay_t<decltype(*std::declval<Vec&>().data())>>;

}  // namespace io
}  // namespace velk

#endif
