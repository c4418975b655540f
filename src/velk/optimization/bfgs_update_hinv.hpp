#ifndef VELK_OPTIMIZATION_BFGS_UPDATE_HINV_HPP
#define VELK_OPTIMIZATION_BFGS_UPDATE_HINV_HPP

#include <Eigen/Core>

namespace velk {
namespace optimization {

// Dense BFGS: keeps the inverse-Hessian approximation H as an n x n matrix
// and applies the update
//   H+ = (I - rho s y') H (I - rho y s') + rho s s',   rho = 1 / s.y,
// to H = (s.y / y.y) I on a reset and to the stored H otherwise. B = I -
// rho s y' is formed explicitly, so an update costs two n x n products.
template <typename Scalar = double, int DimAtCompile = Eigen::Dynamic>
class BFGSUpdate_HInv {
 public:
  using VectorT = Eigen::Matrix<Scalar, DimAtCompile, 1>;
  using HessianT = Eigen::Matrix<Scalar, DimAtCompile, DimAtCompile>;

  // Returns y.y / s.y on a reset, else 1.
  Scalar update(const VectorT& yk, const VectorT& sk, bool reset = false) {
    const Scalar sy = yk.dot(sk);
    const Scalar rho = 1 / sy;
    const HessianT B =
        HessianT::Identity(yk.size(), yk.size()) - rho * sk * yk.transpose();
    Scalar reset_factor = 1;
    if (reset) {
      const Scalar yy = yk.squaredNorm();
      reset_factor = yy / sy;
      h_inv = (sy / yy) * B * B.transpose();
    } else {
      h_inv = B * h_inv * B.transpose();
    }
    h_inv += rho * sk * sk.transpose();
    return reset_factor;
  }

  // pk = -H gk.
  void search_direction(VectorT& pk, const VectorT& gk) const {
    pk.noalias() = -(h_inv * gk);
  }

  HessianT h_inv;  // empty until the first update
};

}  // namespace optimization
}  // namespace velk

#endif
