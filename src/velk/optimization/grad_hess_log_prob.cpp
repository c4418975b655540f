/*
 * Compiles the two propto=true variants for model_base once, matching the header's extern template
 * declarations; other combinations are instantiated implicitly in the code that uses them.
 */
#include <velk/optimization/grad_hess_log_prob.hpp>

namespace velk {
namespace model {

template double grad_hess_log_prob<true, true, model_base>(
    const model_base&, const std::vector<double>&, const std::vector<int>&,
    std::vector<double>&, std::vector<double>&, std::ostream*);
template double grad_hess_log_prob<true, false, model_base>(
    const model_base&, const std::vector<double>&, const std::vector<int>&,
    std::vector<double>&, std::vector<double>&, std::ostream*);

}  // namespace model
}  // namespace velk
