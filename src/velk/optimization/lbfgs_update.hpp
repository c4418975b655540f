#ifndef VELK_OPTIMIZATION_LBFGS_UPDATE_HPP
#define VELK_OPTIMIZATION_LBFGS_UPDATE_HPP

#include <velk/math/err/allocation_error.hpp>

#include <Eigen/Core>
#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace velk {
namespace optimization {

// Raised when the history of history_size pairs cannot be allocated: the
// buffer is sized in full up front, so history_size=2147483647 asks for
// tens of gigabytes before the first step.
[[noreturn]] inline void throw_history_allocation_error(int history_size) {
  throw math::allocation_error(
      "Not enough memory for an L-BFGS history of "
      + std::to_string(history_size) + " updates (history_size).");
}

// Limited-memory BFGS: the inverse Hessian H is held implicitly by the
// newest (rho, y, s) pairs, rho = 1 / s.y, starting from gamma I with gamma
// = s.y / y.y of the newest pair, and applied by the two-loop recursion.
// The sign of s.y is not tested: a step accepted by the Wolfe line search
// along a descent direction has s.y > 0.
template <typename Scalar = double, int DimAtCompile = Eigen::Dynamic>
class LBFGSUpdate {
 public:
  using VectorT = Eigen::Matrix<Scalar, DimAtCompile, 1>;
  using UpdateT = std::tuple<Scalar, VectorT, VectorT>;  // (rho, y, s)

  // A history of at least 1 pair; a negative size fails with the circular
  // buffer's std::length_error, one too large for memory with
  // throw_history_allocation_error.
  explicit LBFGSUpdate(int history_size = 5) {
    set_history_size(history_size);
  }

  // A smaller capacity keeps the newest pairs.
  void set_history_size(int history_size) {
    try {
      history.rset_capacity(static_cast<std::size_t>(history_size));
    } catch (const std::bad_alloc&) {
      throw_history_allocation_error(history_size);
    }
  }

  // Folds in the step s and gradient change y; a reset first forgets every
  // stored pair. Returns y.y / s.y on a reset (the scale of the initial
  // Hessian), else 1.
  Scalar update(const VectorT& yk, const VectorT& sk, bool reset = false) {
    const Scalar sy = yk.dot(sk);
    const Scalar yy = yk.squaredNorm();
    Scalar reset_factor = 1;
    if (reset) {
      reset_factor = yy / sy;
      history.clear();
    }
    gamma = sy / yy;
    if (history.full() && !history.empty()) {
      // Rotating a full buffer is O(1): the oldest slot becomes the newest
      // and takes the pair by assignment into its vectors' storage, so a
      // full history stores a pair without allocating. A single slot is
      // already both (and rotating to end() is not allowed).
      if (history.size() > 1) history.rotate(history.begin() + 1);
      UpdateT& newest = history.back();
      std::get<0>(newest) = 1 / sy;
      std::get<1>(newest) = yk;
      std::get<2>(newest) = sk;
    } else {
      history.push_back(UpdateT(1 / sy, yk, sk));
    }
    return reset_factor;
  }

  // pk = -H gk by the two-loop recursion.
  void search_direction(VectorT& pk, const VectorT& gk) const {
    std::vector<Scalar> alphas(history.size());
    pk = -gk;
    for (std::size_t k = history.size(); k-- > 0;) {
      const UpdateT& entry = history[k];
      alphas[k] = std::get<0>(entry) * std::get<2>(entry).dot(pk);
      pk -= alphas[k] * std::get<1>(entry);
    }
    pk *= gamma;
    for (std::size_t k = 0; k < history.size(); ++k) {
      const UpdateT& entry = history[k];
      const Scalar beta = std::get<0>(entry) * std::get<1>(entry).dot(pk);
      pk += (alphas[k] - beta) * std::get<2>(entry);
    }
  }

  boost::circular_buffer<UpdateT> history;  // newest pair at the back
  Scalar gamma = 1;                         // s.y / y.y of the newest pair
};

}  // namespace optimization
}  // namespace velk

#endif
