/*
 * Parses one JSON document into two maps, one for real and one for integer variables, and answers
 * the data context's queries from them. The constructor does all the parsing, and the const
 * queries after it only look names up. A name is in at most one map, so the real-valued queries
 * try the real map first and then fall back to the integer one. The dimension check is built on
 * those same queries and reports a mismatch by throwing std::runtime_error.
 */
#include <velk/json/json_data.hpp>

#include <velk/json/rapidjson_parse.hpp>

#include <sstream>
#include <stdexcept>
#include <utility>

namespace velk {
namespace json {

namespace {

// False for an empty list: the dims of a scalar, which still holds one value.
bool has_zero_size(const std::vector<std::size_t>& dims) {
  for (std::size_t d : dims)
    if (d == 0) return true;
  return false;
}

[[noreturn]] void throw_dims_count_mismatch(
    const velk::io::var_context& context, const std::string& stage,
    const std::string& name, const std::vector<std::size_t>& declared,
    const std::vector<std::size_t>& found) {
  std::stringstream msg;
  msg << "mismatch in number dimensions declared and found in context"
      << "; processing stage=" << stage << "; variable name=" << name
      << "; dims declared=";
  context.dims_msg(msg, declared);
  msg << "; dims found=";
  context.dims_msg(msg, found);
  throw std::runtime_error(msg.str());
}

}  // namespace

json_data::json_data(std::istream& in,
                     std::vector<std::string> skipped_members) {
  // The handler fills both maps while the parse runs. Members of arrays of tuples get their outer
  // dims only at the end of the text, so the maps are complete only once rapidjson_parse returns.
  json_data_handler handler(vars_r, vars_i, std::move(skipped_members));
  rapidjson_parse(in, handler);
}

bool json_data::contains_r(const std::string& name) const {
  return vars_r.count(name) > 0 || contains_i(name);
}

bool json_data::contains_i(const std::string& name) const {
  return vars_i.count(name) > 0;
}

std::vector<double> json_data::vals_r(const std::string& name) const {
  // An unknown name gives the same empty result as an empty array; contains_r tells them apart.
  auto it = vars_r.find(name);
  if (it != vars_r.end()) return it->second.first;
  if (contains_i(name)) {
    const std::vector<int>& ints = vars_i.find(name)->second.first;
    return std::vector<double>(ints.begin(), ints.end());
  }
  return empty_vec_r;
}

std::vector<std::complex<double>> json_data::vals_c(
    const std::string& name) const {
  // The values are copied, but dims points into the map entry, which stays put because the maps do
  // not change after construction.
  std::vector<double> v;
  const std::vector<std::size_t>* dims;
  auto it = vars_r.find(name);
  if (it != vars_r.end()) {
    v = it->second.first;
    dims = &it->second.second;
  } else if (contains_i(name)) {
    const auto& entry = vars_i.find(name)->second;
    v.assign(entry.first.begin(), entry.first.end());
    dims = &entry.second;
  } else {
    return {};
  }
  // Element k pairs v[k] with v[k + c], c the size of all dims but the
  // last: in first-index-fastest storage the last dimension, of size 2,
  // holds the real and the imaginary part.
  const std::size_t n = v.size();
  const std::size_t half = n / 2;
  if (half == 0) return {};
  std::size_t c = 1;
  for (std::size_t k = 0; k + 1 < dims->size(); ++k) {
    // Tests c * dim > n by division, so the product cannot overflow; the zero test must come first
    // to avoid dividing by zero.
    if ((*dims)[k] != 0 && c > n / (*dims)[k]) return {};
    c *= (*dims)[k];
  }
  // Element half - 1 reads v[half - 1 + c]: when that is past the end
  // (the last dimension is 1, or the dims do not fit the values) the
  // values cannot be paired.
  if (c > n - half) return {};
  std::vector<std::complex<double>> result;
  result.reserve(half);
  // With dims {3, 2} and six values, c is 3 and the pairs are (v[0], v[3]), (v[1], v[4]) and
  // (v[2], v[5]).
  for (std::size_t k = 0; k < half; ++k) result.emplace_back(v[k], v[k + c]);
  return result;
}

std::vector<std::size_t> json_data::dims_r(const std::string& name) const {
  auto it = vars_r.find(name);
  if (it != vars_r.end()) return it->second.second;
  if (contains_i(name)) return vars_i.find(name)->second.second;
  return empty_vec_ui;
}

std::vector<int> json_data::vals_i(const std::string& name) const {
  if (contains_i(name)) return vars_i.find(name)->second.first;
  return empty_vec_i;
}

std::vector<std::size_t> json_data::dims_i(const std::string& name) const {
  if (contains_i(name)) return vars_i.find(name)->second.second;
  return empty_vec_ui;
}

// Integer variables are not listed, although contains_r accepts them.
void json_data::names_r(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& var : vars_r) names.push_back(var.first);
}

void json_data::names_i(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& var : vars_i) names.push_back(var.first);
}

void json_data::validate_dims(
    const std::string& stage, const std::string& name,
    const std::string& base_type,
    const std::vector<std::size_t>& dims_declared) const {
  // dims_r also finds integer variables, so this serves both base types. Empty dims mean a scalar
  // or an unknown name.
  const std::vector<std::size_t> found = dims_r(name);
  if (!found.empty() && dims_declared.empty())
    throw_dims_count_mismatch(*this, stage, name, dims_declared, found);
  if (!dims_declared.empty()) {
    // Sizes are compared for zero only, which needs no product that could
    // overflow: no found dims count as size zero.
    if (has_zero_size(dims_declared) && (found.empty() || has_zero_size(found)))
      return;
    // A missing variable declared with nonzero sizes fails here, with empty found dims, and never
    // reaches the existence check below.
    if (found.size() != dims_declared.size())
      throw_dims_count_mismatch(*this, stage, name, dims_declared, found);
    // Both lists now have equal length. Positions count from 0: declared {2, 3} against found {2,
    // 4} reports position 1.
    for (std::size_t p = 0; p < found.size(); ++p) {
      if (found[p] != dims_declared[p]) {
        std::stringstream msg;
        msg << "mismatch in dimension declared and found in context"
            << "; processing stage=" << stage << "; variable name=" << name
            << "; position=" << p << "; dims declared=";
        dims_msg(msg, dims_declared);
        msg << "; dims found=";
        dims_msg(msg, found);
        throw std::runtime_error(msg.str());
      }
    }
  }
  // Every base type other than "int" is checked as real, which integer values also satisfy.
  const bool is_int_type = base_type == "int";
  if (is_int_type ? !contains_i(name) : !contains_r(name)) {
    std::stringstream msg;
    if (is_int_type && contains_r(name))
      msg << "int variable contained non-int values";
    else
      msg << "variable does not exist";
    msg << "; processing stage=" << stage << "; variable name=" << name
        << "; base type=" << base_type;
    throw std::runtime_error(msg.str());
  }
}

}  // namespace json
}  // namespace velk
