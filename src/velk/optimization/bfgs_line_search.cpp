/*
 * Holds the shared compiled code of the model-bound minimizer for both update rules, each with the
 * Jacobian adjustment off and on.
 */
#include <velk/optimization/bfgs_line_search.hpp>

namespace velk {
namespace optimization {

// Each instantiation here pairs with an extern template declaration in the header; dropping one
// can leave its users with unresolved symbols at link time.
template class BFGSMinimizer<ModelAdaptor<model::model_base, false>,
                             LBFGSUpdate<>, double, Eigen::Dynamic>;
template class BFGSMinimizer<ModelAdaptor<model::model_base, true>,
                             LBFGSUpdate<>, double, Eigen::Dynamic>;
template class BFGSMinimizer<ModelAdaptor<model::model_base, false>,
                             BFGSUpdate_HInv<>, double, Eigen::Dynamic>;
template class BFGSMinimizer<ModelAdaptor<model::model_base, true>,
                             BFGSUpdate_HInv<>, double, Eigen::Dynamic>;

}  // namespace optimization
}  // namespace velk
