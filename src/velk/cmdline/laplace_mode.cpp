/*
 * Turns a saved mode into the unconstrained vector that Laplace sampling starts from. The file's
 * suffix picks the route: JSON goes through a data context, while CSV is read line by line, its
 * header matched against the model's names and its last row parsed. Both routes end in an
 * unconstraining call and a copy into an Eigen vector.
 */
#include <velk/cmdline/laplace_mode.hpp>

#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/file_streams.hpp>
#include <velk/cmdline/fitted_params.hpp>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cmdvelk {

namespace {

// Fields between commas, empty ones and blanks kept.
std::vector<std::string> split_fields(const std::string& line) {
  // An empty line gives one empty field and "a,,b" gives three, so the counts of header and values
  // stay comparable. After the last comma the length passed to substr is huge, and substr cuts it
  // at the line's end.
  std::vector<std::string> fields;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = line.find(',', begin);
    fields.push_back(line.substr(begin, comma - begin));
    if (comma == std::string::npos) return fields;
    begin = comma + 1;
  }
}

Eigen::VectorXd to_eigen(const std::vector<double>& values) {
  return Eigen::Map<const Eigen::VectorXd>(
      values.data(), static_cast<Eigen::Index>(values.size()));
}

}  // namespace

Eigen::VectorXd get_laplace_mode(const std::string& file,
                                 const velk::model::model_base& model) {
  const std::string suffix = file::get_suffix(file);
  if (suffix == ".csv") return get_laplace_mode_csv(file, model);
  if (suffix == ".json")
    return to_eigen(unconstrain_params_var_context(file, model));
  std::stringstream msg;
  msg << "Mode file must be CSV or JSON, found " << file << std::endl;
  throw std::invalid_argument(msg.str());
}

Eigen::VectorXd get_laplace_mode_csv(const std::string& file,
                                     const velk::model::model_base& model) {
  std::vector<std::string> names;
  model.constrained_param_names(names, true, true);

  std::ifstream in = file::safe_open(file);
  bool from_optimize = false;
  std::string line;
  // Only the comment block before the header is searched for the method. The peek leaves the first
  // line without '#' unread, so that the getline below takes it as the header.
  while (in.peek() == '#' && std::getline(in, line))
    if (line.find("method = optimize") != std::string::npos)
      from_optimize = true;
  std::string header_line;
  std::getline(in, header_line);
  // With save_iterations every iteration has a row; the last one is the
  // optimizer's final point. Comment lines after the rows are skipped.
  std::string values_line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') values_line = line;
  in.close();

  // Tested before the columns, so output of another method gets this message and not one about its
  // width or names.
  if (!from_optimize) {
    std::stringstream msg;
    msg << "CSV file is not output from Velk optimization" << std::endl;
    throw std::invalid_argument(msg.str());
  }
  const std::vector<std::string> header = split_fields(header_line);
  const std::vector<std::string> values = split_fields(values_line);
  // Leading columns whose names end in "__" are not the model's and are stepped over: with the
  // header "lp__,mu,sigma" offset becomes 1, and names[0] is compared with "mu".
  std::size_t offset = 0;
  while (offset < header.size() && header[offset].size() >= 2
         && header[offset].compare(header[offset].size() - 2, 2, "__") == 0)
    ++offset;
  // Makes every index offset + j below valid in both vectors. A file without a row of values
  // leaves one empty field, which fails here against a wider header. Columns beyond the model's
  // names are accepted and ignored.
  if (header.size() != values.size()
      || header.size() < offset + names.size()) {
    std::stringstream msg;
    msg << "CSV file is incomplete, expecting at least " << names.size() + 1
        << " columns." << std::endl;
    throw std::invalid_argument(msg.str());
  }

  std::vector<double> constrained(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (names[j] != header[offset + j]) {
      std::stringstream msg;
      msg << "Mismatch between model params and VelkCSV file \"" << file
          << "\",  expecting param \"" << names[j] << "\", found \""
          << header[offset + j] << "\"" << std::endl;
      throw std::invalid_argument(msg.str());
    }
    // An empty field makes stod throw as well; blanks before a number, which split_fields keeps,
    // are skipped by it.
    try {
      constrained[j] = std::stod(values[offset + j]);
    } catch (const std::exception&) {
      std::stringstream msg;
      msg << "Error parsing CSV file, bad value for " << names[j] << std::endl;
      throw std::invalid_argument(msg.str());
    }
  }
  return to_eigen(unconstrain_params(model, constrained));
}

}  // namespace cmdvelk
