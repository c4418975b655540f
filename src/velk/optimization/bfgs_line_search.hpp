#ifndef VELK_OPTIMIZATION_BFGS_LINE_SEARCH_HPP
#define VELK_OPTIMIZATION_BFGS_LINE_SEARCH_HPP

#include <velk/model/model_base.hpp>
#include <velk/optimization/bfgs_minimizer.hpp>
#include <velk/optimization/bfgs_update_hinv.hpp>
#include <velk/optimization/convergence_options.hpp>
#include <velk/optimization/lbfgs_update.hpp>
#include <velk/optimization/ls_options.hpp>
#include <velk/optimization/model_adaptor.hpp>

#include <Eigen/Core>

#include <ostream>
#include <utility>
#include <vector>

namespace velk {
namespace optimization {

// The minimizer bound to a model: minimizes the negated log density
// (constants dropped, Jacobian adjustment per `jacobian`). Construction
// takes over the settings and the update rule and evaluates the start
// point; a start point that cannot be evaluated throws std::runtime_error
// "Error evaluating initial BFGS point.".
//
// Borrows the model and the message stream.
template <typename M, typename QNUpdateType, typename Scalar = double,
          int DimAtCompile = Eigen::Dynamic, bool jacobian = false>
class BFGSLineSearch
    : public BFGSMinimizer<ModelAdaptor<M, jacobian>, QNUpdateType, Scalar,
                           DimAtCompile> {
  using Base = BFGSMinimizer<ModelAdaptor<M, jacobian>, QNUpdateType, Scalar,
                             DimAtCompile>;

 public:
  BFGSLineSearch(const M& model, const std::vector<double>& params_r,
                 const std::vector<int>& params_i, LSOptions<Scalar> ls_opts,
                 ConvergenceOptions<Scalar> conv_opts, QNUpdateType update,
                 std::ostream* msgs = nullptr)
      : Base(ModelAdaptor<M, jacobian>(model, params_i, msgs)) {
    this->ls_options = std::move(ls_opts);
    this->conv_options = std::move(conv_opts);
    this->update_rule = std::move(update);
    this->initialize(params_r);
  }
};

// The arrangements the services and Pathfinder build, compiled once.
extern template class BFGSMinimizer<ModelAdaptor<model::model_base, false>,
                                    LBFGSUpdate<>, double, Eigen::Dynamic>;
extern template class BFGSMinimizer<ModelAdaptor<model::model_base, true>,
                                    LBFGSUpdate<>, double, Eigen::Dynamic>;
extern template class BFGSMinimizer<ModelAdaptor<model::model_base, false>,
                                    BFGSUpdate_HInv<>, double, Eigen::Dynamic>;
extern template class BFGSMinimizer<ModelAdaptor<model::model_base, true>,
                                    BFGSUpdate_HInv<>, double, Eigen::Dynamic>;

}  // namespace optimization
}  // namespace velk

#endif
