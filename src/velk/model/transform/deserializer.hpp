#ifndef VELK_MODEL_TRANSFORM_DESERIALIZER_HPP
#define VELK_MODEL_TRANSFORM_DESERIALIZER_HPP

#include <velk/model/transform/lb_constrain.hpp>
#include <velk/model/transform/lub_constrain.hpp>
#include <velk/model/transform/rev/lb_constrain.hpp>
#include <velk/model/transform/rev/lub_constrain.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk {
namespace io {
namespace internal {
// "no more scalars to read", as std::runtime_error.
[[noreturn]] void throw_no_more_scalars();
}  // namespace internal

// Reads an unconstrained vector from the front, shaping the values as the
// model's variables and applying the constraining transforms. An array of
// arrays takes one block per inner array (second index fastest). Borrows
// both vectors, which must outlive it; copies only the values it returns.
template <typename T>
class deserializer {
 public:
  // From std::vector or Eigen vectors: anything with data() and size().
  template <typename RealVec, typename IntVec>
  deserializer(const RealVec& reals, const IntVec& ints)
      : real_values(reals.data()),
        int_values(ints.data()),
        real_count(static_cast<std::int64_t>(reals.size())),
        int_count(static_cast<std::int64_t>(ints.size())) {
    static_assert(std::is_same<std::decay_t<decltype(*reals.data())>, T>::value,
                  "the real values must have the deserializer's scalar type");
  }

  // Fails with "no more scalars to read" unless n more values remain.
  void check_r_capacity(std::size_t n) const {
    // Compared unsigned: a count that came from a negative int is huge and
    // fails here rather than reading past the end.
    if (static_cast<std::uint64_t>(real_count - real_pos) < n)
      internal::throw_no_more_scalars();
  }

  // The next n values (Ret = std::vector<T>), or m arrays of the next n
  // values each (Ret = std::vector<std::vector<T>>).
  template <typename Ret>
  Ret read(std::size_t n) {
    static_assert(std::is_same<Ret, std::vector<T>>::value,
                  "one count reads a std::vector of the scalar type");
    if (n == 0) return Ret();
    check_r_capacity(n);
    const T* first = real_values + real_pos;
    real_pos += static_cast<std::int64_t>(n);
    return Ret(first, first + n);
  }

  template <typename Ret>
  Ret read(std::size_t m, std::size_t n) {
    static_assert(std::is_same<Ret, std::vector<std::vector<T>>>::value,
                  "two counts read a std::vector of std::vector");
    Ret result;
    if (m == 0) return result;
    result.reserve(m);
    for (std::size_t i = 0; i < m; ++i)
      result.emplace_back(read<std::vector<T>>(n));
    return result;
  }

  // The next n values mapped onto (lb, inf); with Jacobian, each adds its
  // log-Jacobian to lp.
  template <typename Ret, bool Jacobian, typename LP>
  Ret read_constrain_lb(int lb, LP& lp, std::size_t n) {
    Ret x = read<Ret>(n);
    for (T& xi : x) xi = constrain_lb<Jacobian>(xi, lb, lp);
    return x;
  }

  // The next values mapped onto (lb, ub), shaped by one or two counts as
  // read; lb < ub is checked for every element.
  template <typename Ret, bool Jacobian, typename LP, typename... Sizes>
  Ret read_constrain_lub(int lb, int ub, LP& lp, Sizes... sizes) {
    Ret x = read<Ret>(sizes...);
    constrain_lub_all<Jacobian>(x, lb, ub, lp);
    return x;
  }

 private:
  template <bool Jacobian, typename LP>
  static T constrain_lb(const T& x, int lb, LP& lp) {
    using velk::math::lb_constrain;
    if constexpr (Jacobian)
      return lb_constrain(x, lb, lp);
    else
      return lb_constrain(x, lb);
  }

  template <bool Jacobian, typename LP>
  static void constrain_lub_all(std::vector<T>& x, int lb, int ub, LP& lp) {
    using velk::math::lub_constrain;
    for (T& xi : x) {
      if constexpr (Jacobian)
        xi = lub_constrain(xi, lb, ub, lp);
      else
        xi = lub_constrain(xi, lb, ub);
    }
  }

  template <bool Jacobian, typename LP>
  static void constrain_lub_all(std::vector<std::vector<T>>& x, int lb, int ub,
                                LP& lp) {
    for (std::vector<T>& inner : x)
      constrain_lub_all<Jacobian>(inner, lb, ub, lp);
  }

  const T* real_values;
  const int* int_values;
  std::int64_t real_count;
  std::int64_t int_count;
  std::int64_t real_pos = 0;
  std::int64_t int_pos = 0;
};

template <typename RealVec, typename IntVec>
deserializer(const RealVec&, const IntVec&) -> deserializer<
    std::decay_t<decltype(*std::declval<const RealVec&>().data())>>;

}  // namespace io
}  // namespace velk

#endif
