#ifndef VELK_CMDLINE_FITTED_PARAMS_HPP
#define VELK_CMDLINE_FITTED_PARAMS_HPP

#include <velk/io/velk_csv.hpp>
#include <velk/model/model_base.hpp>

#include <cstddef>
#include <string>
#include <vector>

// Constrained parameter values from an earlier run's files, checked
// against the model and mapped to its unconstrained scale. Every failure
// is std::invalid_argument.
namespace cmdvelk {

// The model's flat parameter names (beta_mu.1, beta.1.2, ...), without
// transformed parameters and generated quantities. A model without
// parameters raises
//   Model <name> has no parameters, nothing to estimate.\n
std::vector<std::string> get_constrained_param_names(
    const velk::model::model_base& model);

// Reads the output CSV file `file` into `fitted` (comment block, header,
// adaptation, draws, timing) and sets
//   col_offset: the number of leading columns whose names end in "__";
//   num_rows:   the number of draws;
//   num_cols:   the number of model parameters (param_names.size()),
// whose columns follow the sampler's in the header, in the model's order
// (generated quantities after them are allowed). Values out of the range
// of double read as +-infinity, out of the range of long double as NaN.
// The draws matrix has the header's width even without draws. Raises
// - the error of file::safe_open for a file that cannot be opened;
// - "Error reading fitted param names from sample csv file \"<file>\"\n"
//   when no header line follows the comment block;
// - the reader's "Error: expected <m> columns, but found <k> instead for
//   row <r>" for a draw wider or narrower than the ones before it, or
//   narrower than the parameter columns need, and its "Error: no number in
//   row <r>, column <c> (<name>): '<text>'" for a field without a number;
// - "Mismatch between model and fitted_parameters csv file \"<file>\"\n".
void parse_velk_csv(const std::string& file,
                    const std::vector<std::string>& param_names,
                    velk::io::velk_csv& fitted, std::size_t& col_offset,
                    std::size_t& num_rows, std::size_t& num_cols);

// The unconstrained values of one vector of constrained values in the
// model's flat order. A value the model cannot unconstrain raises the
// model's message, "\nBad or missing parameter values, cannot
// unconstrain.", what the model printed (after "\n\t") and a newline.
std::vector<double> unconstrain_params(const velk::model::model_base& model,
                                       const std::vector<double>& values);

// unconstrain_params for every draw of a record that parse_velk_csv
// filled, in row order.
std::vector<std::vector<double>> unconstrain_params_csv(
    const velk::model::model_base& model, const velk::io::velk_csv& fitted,
    std::size_t col_offset, std::size_t num_rows, std::size_t num_cols);

// The unconstrained values of the parameters in a JSON or R-dump file
// (get_var_context), through the model's transform_inits; its failures
// raise the message of unconstrain_params.
std::vector<double> unconstrain_params_var_context(
    const std::string& file, const velk::model::model_base& model);

}  // namespace cmdvelk

#endif
