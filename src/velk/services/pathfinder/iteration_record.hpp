#ifndef VELK_SERVICES_PATHFINDER_ITERATION_RECORD_HPP
#define VELK_SERVICES_PATHFINDER_ITERATION_RECORD_HPP

#include <velk/services/pathfinder/json_record_guard.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// The records of a path's JSON diagnostic file, one per iteration and keyed
// by its number. Record "0" holds the start point and the objective
// gradient there; record k >= 1 opens with the iterate before step k, the
// gradient there and the number of history pairs after it, and closes with
// one of three endings: the step and the approximation succeeded, the step
// failed, or an exception ended the iteration after the step. "lbfgs_note"
// is the text of the optimizer's message stream.

template <typename Writer>
void write_start_record(json_record_guard<Writer>& json,
                        const Eigen::VectorXd& point,
                        const Eigen::VectorXd& gradient) {
  json.begin("0");
  json.write("iter", 0);
  json.write("unconstrained_parameters", point);
  json.write("grads", gradient);
  json.end();
}

// Opens record k; one of the endings below closes it.
template <typename Writer>
void begin_iteration_record(json_record_guard<Writer>& json, std::uint64_t k,
                            const Eigen::VectorXd& prev_point,
                            const Eigen::VectorXd& prev_gradient,
                            std::size_t history_count) {
  json.begin(std::to_string(k));
  json.write("iter", static_cast<std::size_t>(k));
  json.write("unconstrained_parameters", prev_point);
  json.write("grads", prev_gradient);
  json.write("history_size", history_count);
}

template <typename Writer>
void end_record_with_approximation(json_record_guard<Writer>& json,
                                   const taylor_approx_t& approx,
                                   const std::string& note) {
  json.write("lbfgs_success", true);
  json.write("pathfinder_success", true);
  json.write("x_center", approx.x_center);
  json.write("logDetCholHk", approx.logDetCholHk);
  json.write("L_approx", approx.L_approx);
  json.write("Qk", approx.Qk);
  json.write("alpha", approx.alpha);
  json.write("full", approx.full);
  json.write("lbfgs_note", note);
  json.end();
}

template <typename Writer>
void end_record_with_failed_step(json_record_guard<Writer>& json,
                                 const std::string& note) {
  json.write("lbfgs_success", false);
  json.write("pathfinder_success", false);
  json.write("lbfgs_note", note);
  json.end();
}

template <typename Writer>
void end_record_with_error(json_record_guard<Writer>& json,
                           const std::string& note,
                           const std::string& error) {
  json.write("lbfgs_success", true);
  json.write("pathfinder_success", false);
  json.write("lbfgs_note", note);
  json.write("pathfinder_error", error);
  json.end();
}

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
