#ifndef VELK_SERVICES_PATHFINDER_PATH_RUNNER_HPP
#define VELK_SERVICES_PATHFINDER_PATH_RUNNER_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_single.hpp>

#include <Eigen/Core>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// The settings that every path of a multi-path run receives unchanged.
struct shared_path_settings {
  double init_radius;
  int history_size;
  double init_alpha;
  double tol_obj;
  double tol_rel_obj;
  double tol_grad;
  double tol_rel_grad;
  double tol_param;
  int num_iterations;
  int num_elbo_draws;
  int num_draws;
  bool save_iterations;
  int refresh;
  bool calculate_lp;
};

// The task of index i of the multi-path loop: runs path i with path
// number first_path_number + i, the initial values inits[i] and the
// writers of index i. A successful path's ratios and draws go to slot i
// and its evaluation count is added to lp_calls atomically; a failed path
// is logged as "Pathfinder iteration: i failed." and leaves its slots
// empty. Each index is a task of its own, so a failure costs that path
// only. Exceptions from a path pass to the loop.
//
// Borrows everything it is given.
template <typename Model, typename InitContexts, typename InitWriters,
          typename ParamWriter, typename DiagnosticWriter>
class path_runner {
 public:
  path_runner(Model& model, const InitContexts& inits,
              unsigned int random_seed, unsigned int first_path_number,
              const shared_path_settings& settings,
              callbacks::interrupt& interrupt, callbacks::logger& logger,
              InitWriters& init_writers,
              std::vector<ParamWriter>& parameter_writers,
              std::vector<DiagnosticWriter>& diagnostic_writers,
              std::vector<Eigen::ArrayXd>& ratios,
              std::vector<Eigen::MatrixXd>& draws,
              std::atomic<std::uint64_t>& lp_calls)
      : model_(model),
        inits_(inits),
        random_seed_(random_seed),
        first_path_number_(first_path_number),
        settings_(settings),
        interrupt_(interrupt),
        logger_(logger),
        init_writers_(init_writers),
        parameter_writers_(parameter_writers),
        diagnostic_writers_(diagnostic_writers),
        ratios_(ratios),
        draws_(draws),
        lp_calls_(lp_calls) {}

  void operator()(std::size_t i) const {
    const shared_path_settings& s = settings_;
    path_result_t result = pathfinder_lbfgs_single<true>(
        model_, *inits_[i], random_seed_,
        first_path_number_ + static_cast<unsigned int>(i), s.init_radius,
        s.history_size, s.init_alpha, s.tol_obj, s.tol_rel_obj, s.tol_grad,
        s.tol_rel_grad, s.tol_param, s.num_iterations, s.num_elbo_draws,
        s.num_draws, s.save_iterations, s.refresh, interrupt_, logger_,
        init_writers_[i], parameter_writers_[i], diagnostic_writers_[i],
        s.calculate_lp);
    if (std::get<0>(result) != 0) {
      logger_.error("Pathfinder iteration: " + std::to_string(i) + " failed.");
      return;
    }
    ratios_[i] = std::move(std::get<1>(result));
    draws_[i] = std::move(std::get<2>(result));
    lp_calls_.fetch_add(std::get<3>(result), std::memory_order_relaxed);
  }

 private:
  Model& model_;
  const InitContexts& inits_;
  unsigned int random_seed_;
  unsigned int first_path_number_;
  const shared_path_settings& settings_;
  callbacks::interrupt& interrupt_;
  callbacks::logger& logger_;
  InitWriters& init_writers_;
  std::vector<ParamWriter>& parameter_writers_;
  std::vector<DiagnosticWriter>& diagnostic_writers_;
  std::vector<Eigen::ArrayXd>& ratios_;
  std::vector<Eigen::MatrixXd>& draws_;
  std::atomic<std::uint64_t>& lp_calls_;
};

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
