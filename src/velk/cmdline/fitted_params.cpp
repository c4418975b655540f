/*
 * Brings parameter values from files onto the model's unconstrained scale. For a CSV file, the
 * names from get_constrained_param_names go to parse_velk_csv, which fills the record and reports
 * where the parameter block lies. unconstrain_params_csv then takes that offset and size and
 * passes the draws one by one to unconstrain_params. unconstrain_params_var_context is a separate
 * route for files read through get_var_context. Both routes report a failure inside the model
 * through throw_unconstrain_failure.
 */
#include <velk/cmdline/fitted_params.hpp>

#include <velk/cmdline/file_streams.hpp>
#include <velk/cmdline/get_var_context.hpp>
#include <velk/io/velk_csv_reader.hpp>

#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cmdvelk {

namespace {

bool ends_with_two_underscores(const std::string& name) {
  return name.size() >= 2 && name.compare(name.size() - 2, 2, "__") == 0;
}

// Shared by both routes to the model. What the model printed is added after a tab when there is
// any, since it often says more than the exception does.
[[noreturn]] void throw_unconstrain_failure(const std::exception& e,
                                            const std::stringstream& model_msg) {
  std::stringstream msg;
  msg << e.what() << std::endl
      << "Bad or missing parameter values, cannot unconstrain.";
  if (!model_msg.str().empty()) msg << "\n\t" << model_msg.str();
  msg << std::endl;
  throw std::invalid_argument(msg.str());
}

}  // namespace

std::vector<std::string> get_constrained_param_names(
    const velk::model::model_base& model) {
  std::vector<std::string> names;
  model.constrained_param_names(names, false, false);
  if (names.empty()) {
    std::stringstream msg;
    msg << "Model " << model.model_name()
        << " has no parameters, nothing to estimate." << std::endl;
    throw std::invalid_argument(msg.str());
  }
  return names;
}

void parse_velk_csv(const std::string& file,
                    const std::vector<std::string>& param_names,
                    velk::io::velk_csv& fitted, std::size_t& col_offset,
                    std::size_t& num_rows, std::size_t& num_cols) {
  using velk::io::velk_csv_reader;
  std::ifstream in = file::safe_open(file);
  // The four reads share one stream and each goes on where the previous one stopped, so their
  // order has to follow the layout of the file.
  velk_csv_reader::read_metadata(in, fitted.metadata);
  if (!velk_csv_reader::read_header(in, fitted.header)) {
    std::stringstream msg;
    msg << "Error reading fitted param names from sample csv file \"" << file
        << "\"" << std::endl;
    throw std::invalid_argument(msg.str());
  }
  velk_csv_reader::read_adaptation(in, fitted.adaptation);
  // Sized even when no draw follows, so that the parameter block of the
  // draws can always be taken.
  fitted.samples.resize(0, static_cast<Eigen::Index>(fitted.header.size()));
  velk_csv_reader::read_samples(in, fitted.samples, fitted.timing,
                                fitted.header);
  in.close();

  // Counts the leading names that end in two underscores. A header of lp__, stepsize__, mu, tau
  // gives 2, so a model with the parameters mu and tau has its block in columns 2 and 3.
  col_offset = 0;
  while (col_offset < fitted.header.size()
         && ends_with_two_underscores(fitted.header[col_offset]))
    ++col_offset;
  num_cols = param_names.size();
  num_rows = static_cast<std::size_t>(fitted.samples.rows());

  // The length is tested first, and a false value ends the loop, so the header is not indexed past
  // its end.
  bool matches = fitted.header.size() >= col_offset + num_cols;
  for (std::size_t j = 0; matches && j < num_cols; ++j)
    matches = param_names[j] == fitted.header[col_offset + j];
  if (!matches) {
    std::stringstream msg;
    msg << "Mismatch between model and fitted_parameters csv file \"" << file
        << "\"" << std::endl;
    throw std::invalid_argument(msg.str());
  }
  // A matching header does not prove that the draws are as wide, so their own width is tested too.
  // Columns after the parameter block are accepted.
  const auto width = static_cast<std::size_t>(fitted.samples.cols());
  if (width < col_offset + num_cols) {
    std::stringstream msg;
    msg << "Error: expected " << fitted.header.size() << " columns, but found "
        << width << " instead for row 1";
    throw std::invalid_argument(msg.str());
  }
}

std::vector<double> unconstrain_params(const velk::model::model_base& model,
                                       const std::vector<double>& values) {
  std::vector<double> unconstrained(model.num_params_r());
  std::stringstream model_msg;
  try {
    model.unconstrain_array(values, unconstrained, &model_msg);
  } catch (const std::exception& e) {
    throw_unconstrain_failure(e, model_msg);
  }
  return unconstrained;
}

std::vector<std::vector<double>> unconstrain_params_csv(
    const velk::model::model_base& model, const velk::io::velk_csv& fitted,
    std::size_t col_offset, std::size_t num_rows, std::size_t num_cols) {
  // Eigen checks an index by assertions, which NDEBUG removes, so the whole block is tested once
  // before the loops read from it.
  if (num_rows > static_cast<std::size_t>(fitted.samples.rows())
      || col_offset + num_cols > static_cast<std::size_t>(fitted.samples.cols()))
    throw std::invalid_argument(
        "Fitted draws hold fewer rows or columns than requested");
  std::vector<std::vector<double>> draws;
  draws.reserve(num_rows);
  // One buffer serves all the draws; each pass overwrites its num_cols entries, and
  // unconstrain_params returns a new vector.
  std::vector<double> values(num_cols);
  for (std::size_t i = 0; i < num_rows; ++i) {
    for (std::size_t j = 0; j < num_cols; ++j)
      values[j] = fitted.samples(static_cast<Eigen::Index>(i),
                                 static_cast<Eigen::Index>(col_offset + j));
    draws.push_back(unconstrain_params(model, values));
  }
  return draws;
}

std::vector<double> unconstrain_params_var_context(
    const std::string& file, const velk::model::model_base& model) {
  // Read outside the try block, so that an error in the file itself keeps its own message and is
  // not reported as a failure to unconstrain.
  const auto context = get_var_context(file);
  std::vector<double> unconstrained(model.num_params_r());
  // Filled in for the signature of transform_inits; the result is taken from the real values
  // alone.
  std::vector<int> params_int;
  std::stringstream model_msg;
  try {
    model.transform_inits(*context, params_int, unconstrained, &model_msg);
  } catch (const std::exception& e) {
    throw_unconstrain_failure(e, model_msg);
  }
  return unconstrained;
}

}  // namespace cmdvelk
