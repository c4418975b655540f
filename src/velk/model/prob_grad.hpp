#ifndef VELK_MODEL_PROB_GRAD_HPP
#define VELK_MODEL_PROB_GRAD_HPP

#include <cstddef>
#include <utility>
#include <vector>

namespace velk {
namespace model {

// Root of the model classes: the number of unconstrained real parameters,
// which the model's constructor sets once, and the (always empty) ranges of
// integer parameters.
class prob_grad {
 public:
  explicit prob_grad(std::size_t num_unconstrained = 0)
      : num_unconstrained(num_unconstrained) {}

  virtual ~prob_grad() {}

  // The length of every unconstrained parameter vector of this model.
  std::size_t num_params_r() const { return num_unconstrained; }

 protected:
  std::size_t num_unconstrained;
  std::vector<std::pair<int, int>> int_param_ranges;
};

}  // namespace model
}  // namespace velk

#endif
