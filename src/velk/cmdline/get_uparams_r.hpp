#ifndef VELK_CMDLINE_GET_UPARAMS_R_HPP
#define VELK_CMDLINE_GET_UPARAMS_R_HPP

#include <velk/model/model_base.hpp>

#include <string>
#include <vector>

namespace cmdvelk {

// The unconstrained points of the variable "params_r" in a JSON or R-dump
// file (get_var_context): an N x P array gives N points (row k is point
// k), a vector of P values (or a single value when P is 1) one point, P
// being the model's unconstrained parameter count. Raises
// std::invalid_argument
// - "Unconstrained parameters file has no variable 'params_r' with
//   unconstrained parameter values!" when there is none, also for the
//   empty name;
// - "Incorrect number of unconstrained parameters provided! Model has <P>
//   parameters but <C> were found." for rows (or a vector) of another
//   length;
// and the errors of get_var_context.
std::vector<std::vector<double>> get_uparams_r(
    const std::string& file, const velk::model::model_base& model);

}  // namespace cmdvelk

#endif
