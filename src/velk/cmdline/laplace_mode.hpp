#ifndef VELK_CMDLINE_LAPLACE_MODE_HPP
#define VELK_CMDLINE_LAPLACE_MODE_HPP

#include <velk/model/model_base.hpp>

#include <Eigen/Core>

#include <string>

namespace cmdvelk {

// The unconstrained mode for Laplace sampling, from an optimization output
// file (".csv", get_laplace_mode_csv) or a JSON file of the parameters
// (".json", through transform_inits). Any other name raises
// std::invalid_argument "Mode file must be CSV or JSON, found <file>\n".
Eigen::VectorXd get_laplace_mode(const std::string& file,
                                 const velk::model::model_base& model);

// The mode from an optimization output file: its last row of values, the
// optimizer's final point, also when every iteration was saved. Raises
// std::invalid_argument, each message ending in a newline:
// - "CSV file is not output from Velk optimization" when no comment line
//   holds "method = optimize";
// - "CSV file is incomplete, expecting at least <n + 1> columns." when the
//   header and the values differ in width or hold fewer than the sampler's
//   columns and the model's n names (parameters, transformed parameters,
//   generated quantities);
// - "Mismatch between model params and VelkCSV file \"<file>\",  expecting
//   param \"<name>\", found \"<column>\"" for a column out of order;
// - "Error parsing CSV file, bad value for <name>" for a value without a
//   number or out of the range of double;
// - the errors of file::safe_open and unconstrain_params.
Eigen::VectorXd get_laplace_mode_csv(const std::string& file,
                                     const velk::model::model_base& model);

}  // namespace cmdvelk

#endif
