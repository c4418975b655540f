#ifndef VELK_SERVICES_PATHFINDER_PROGRESS_ROW_HPP
#define VELK_SERVICES_PATHFINDER_PROGRESS_ROW_HPP

#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// Whether iteration k of a path gets a row in the progress table: every
// refresh-th iteration (counting k + 1), and any that ends the run or
// carries a note; none when refresh <= 0.
inline bool progress_row_due(int refresh, int code, const std::string& note,
                             std::uint64_t k) {
  return refresh > 0
         && (code != 0 || !note.empty() || k == 0
             || (k + 1) % static_cast<std::uint64_t>(refresh) == 0);
}

// The header and the optimizer's columns of iteration k's row, written as
// soon as the step has run.
template <typename Optimizer>
void begin_progress_row(std::ostream& row, const std::string& path_prefix,
                        const Optimizer& lbfgs, std::uint64_t k) {
  row << path_prefix
      << " Iter      log prob        ||dx||      ||grad||     alpha"
         "      alpha0      # evals       ELBO    Best ELBO        Notes \n";
  row << std::setw(15) << k << std::scientific << std::setprecision(3)
      << std::setw(16) << -lbfgs.current_f() << std::setw(15)
      << lbfgs.last_step_norm() << std::setw(12)
      << lbfgs.current_gradient().norm() << std::setw(13)
      << lbfgs.step_length() << std::setw(11) << lbfgs.initial_step_length();
}

// The row's remaining columns, once the iteration's ELBO is known: best_elbo
// is the best of the earlier iterations.
inline void end_progress_row(std::ostream& row, std::size_t evaluations,
                             double elbo, double best_elbo,
                             const std::string& note) {
  row << std::setw(10) << evaluations << std::setw(11) << elbo
      << std::setw(11) << best_elbo << std::setw(18) << note;
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
