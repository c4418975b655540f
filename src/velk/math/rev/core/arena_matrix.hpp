#ifndef VELK_MATH_REV_CORE_ARENA_MATRIX_HPP
#define VELK_MATH_REV_CORE_ARENA_MATRIX_HPP

#include <velk/math/rev/core/eigen_numtraits.hpp>
#include <velk/math/rev/core/var.hpp>

#include <Eigen/Core>

#include <memory>
#include <new>
#include <type_traits>

namespace velk {
namespace math {

template <typename MatrixType>
class arena_matrix;

// A column vector of differentiable scalars whose array of node pointers
// lives in the tape's arena, so reverse rules can read it after the
// caller's containers are gone. Copying copies the view, not the array.
// Valid until the reset that passes the array.
template <>
class arena_matrix<Eigen::Matrix<var, Eigen::Dynamic, 1>>
    : public Eigen::Map<Eigen::Matrix<var, Eigen::Dynamic, 1>> {
 public:
  using PlainObject = Eigen::Matrix<var, Eigen::Dynamic, 1>;
  using Base = Eigen::Map<PlainObject>;

  arena_matrix() : Base(nullptr, 0) {}

  // n handles with no node yet; the caller fills them.
  explicit arena_matrix(Eigen::Index n) : Base(allocate(n), n) {}

  // Copies the node pointers of v; the nodes are shared.
  arena_matrix(const PlainObject& v) : Base(allocate(v.size()), v.size()) {  // NOLINT
    for (Eigen::Index i = 0; i < v.size(); ++i) data()[i] = v.coeff(i);
  }

  // One passive node per element of a double expression.
  template <typename Expr,
            typename = std::enable_if_t<
                std::is_arithmetic<typename Expr::Scalar>::value>>
  arena_matrix(const Eigen::MatrixBase<Expr>& x)  // NOLINT
      : Base(allocate(x.size()), x.size()) {
    for (Eigen::Index i = 0; i < x.size(); ++i)
      data()[i] = var(static_cast<double>(x.coeff(i)));
  }

  arena_matrix(const arena_matrix& other)
      : Base(const_cast<var*>(other.data()), other.size()) {}

  // Rebinds the view; element-wise assignment would write through it.
  arena_matrix& operator=(const arena_matrix& other) {
    new (this) Base(const_cast<var*>(other.data()), other.size());
    return *this;
  }

 private:
  static var* allocate(Eigen::Index n) {
    var* p = tape().arena.alloc_array<var>(static_cast<std::size_t>(n));
    std::uninitialized_fill_n(p, n, var());
    return p;
  }
};

using arena_vector = arena_matrix<Eigen::Matrix<var, Eigen::Dynamic, 1>>;

}  // namespace math
}  // namespace velk

#endif
