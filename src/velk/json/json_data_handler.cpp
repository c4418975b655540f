#include <velk/json/json_data_handler.hpp>

#include <velk/json/json_error.hpp>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/regex.hpp>

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

namespace velk {
namespace json {

namespace {

// Product of dims; saturates instead of wrapping, so that a product that
// overflows never compares equal to a real value count.
std::size_t dims_product(const std::vector<std::size_t>& dims) {
  std::size_t product = 1;
  for (std::size_t d : dims) {
    if (d == 0) return 0;
    if (product > std::numeric_limits<std::size_t>::max() / d)
      product = std::numeric_limits<std::size_t>::max();
    else
      product *= d;
  }
  return product;
}

[[noreturn]] void throw_variable_error(const std::string& name,
                                       const char* text) {
  throw json_error("Variable: " + name + ", error: " + text + ".");
}

[[noreturn]] void throw_tuple_size_mismatch(const std::string& name) {
  throw json_error("Variable " + name +
                   ": size mismatch between tuple elements.");
}

// Moves values listed last index fastest into first-index-fastest order.
// Walks the source in order with an odometer over the indices, so each
// value costs one add to the destination offset instead of a division per
// dimension; equal to convert_offset_rtl_2_ltr at every position.
template <typename T>
void reorder_to_column_major(std::vector<T>& values,
                             const std::vector<std::size_t>& dims) {
  const std::size_t n = dims.size();
  std::vector<std::size_t> stride(n), index(n, 0);
  stride[0] = 1;
  for (std::size_t k = 1; k < n; ++k) stride[k] = stride[k - 1] * dims[k - 1];
  std::vector<T> out(values.size());
  std::size_t dest = 0;
  for (std::size_t p = 0; p < values.size(); ++p) {
    out[dest] = values[p];
    std::size_t k = n;
    while (k-- > 0) {
      if (++index[k] < dims[k]) {
        dest += stride[k];
        break;
      }
      dest -= (dims[k] - 1) * stride[k];
      index[k] = 0;
    }
  }
  values.swap(out);
}

}  // namespace

json_data_handler::json_data_handler(
    vars_map_r& vars_r, vars_map_i& vars_i,
    std::vector<std::string> skipped_members)
    : vars_r(vars_r),
      vars_i(vars_i),
      skipped_members(std::move(skipped_members)) {}

bool json_data_handler::valid_varname(const std::string& name) {
  static const boost::regex pattern("[a-zA-Z][a-zA-Z0-9_]*",
                                    boost::regex::perl);
  return boost::regex_match(name, pattern);
}

void json_data_handler::unexpected_error(const std::string& name,
                                         const char* text) {
  throw json_error("Variable " + name + ", " + text + ".");
}

void json_data_handler::push_key(const std::string& key) {
  key_stack.push_back(key);
  if (key_stack.size() > 1) name_ += '.';
  name_ += key;
  name_ends_.push_back(name_.size());
  is_int_ = nullptr;
  array_dims_ = nullptr;
}

void json_data_handler::pop_key() {
  key_stack.pop_back();
  name_ends_.pop_back();
  name_.resize(name_ends_.empty() ? 0 : name_ends_.back());
  is_int_ = nullptr;
  array_dims_ = nullptr;
}

std::string json_data_handler::prefix(std::size_t n) const {
  return n == 0 ? std::string() : name_.substr(0, name_ends_[n - 1]);
}

int json_data_handler::kind_of(const std::string& name) const {
  auto it = var_kinds.find(name);
  return it == var_kinds.end() ? -1 : it->second;
}

// Whether one of the first n prefixes of key_stack (the first key, the
// first two joined, ...) has the kind.
bool json_data_handler::prefix_has_kind(std::size_t n_prefixes,
                                        int kind) const {
  for (std::size_t n = 1; n <= n_prefixes; ++n)
    if (kind_of(prefix(n)) == kind) return true;
  return false;
}

bool json_data_handler::look_up_is_int() {
  auto it = var_is_int.find(name_);
  if (it == var_is_int.end()) return false;
  is_int_ = &it->second;
  return *is_int_;
}

array_dims* json_data_handler::look_up_array_dims() {
  auto it = var_array_dims.find(name_);
  if (it != var_array_dims.end()) array_dims_ = &it->second;
  return array_dims_;
}

void json_data_handler::start_text() {
  vars_r.clear();
  vars_i.clear();
  saved_kinds.clear();
  var_kinds.clear();
  var_array_dims.clear();
  var_tuple_slots.clear();
  var_is_int.clear();
  values_r.clear();
  values_i.clear();
  array_start_i = 0;
  array_start_r = 0;
  skipping = true;
  is_int_ = nullptr;
  array_dims_ = nullptr;
}

void json_data_handler::end_text() { update_array_dims(); }

void json_data_handler::key(const std::string& key) {
  if (last_event != after_object_start) save_key_value_pair();
  last_event = after_key;
  values_r.clear();
  values_i.clear();
  array_start_i = 0;
  array_start_r = 0;
  push_key(key);
  if (key_stack.size() == 1) {
    skipping = !valid_varname(key)
               || std::find(skipped_members.begin(), skipped_members.end(),
                            key)
                      != skipped_members.end();
    if (skipping) return;
    if (var_kinds.count(key))
      throw json_error("Attempt to redefine variable: " + key + ".");
  } else {
    if (skipping) return;
    const std::string parent = prefix(key_stack.size() - 1);
    if (kind_of(parent) == tuple_array_kind) {
      auto slots = var_tuple_slots.find(parent);
      if (slots != var_tuple_slots.end()) {
        if (slots->second.first_element)
          ++slots->second.slots;
        else
          ++slots->second.slots_seen;
      }
    }
  }
  // A name met again (the same member in a later element of an array of
  // tuples) keeps its kind, array record and type flag.
  if (var_kinds.emplace(name_, scalar_kind).second) var_is_int[name_] = true;
}

void json_data_handler::start_object() {
  last_event = after_object_start;
  // An object below the root is the value of a member, or an element of
  // one, so its name is on the stack. The root finds the stack empty, as
  // does an object after an empty element has ended its array of tuples
  // early; neither belongs to a variable.
  if (key_stack.empty()) return;
  if (skipping) return;
  auto kind = var_kinds.find(name_);
  if (kind == var_kinds.end()) return;
  if (kind->second == array_kind)
    kind->second = tuple_array_kind;
  else if (kind->second == scalar_kind)
    kind->second = tuple_kind;
  if (kind->second == tuple_array_kind) {
    auto slots = var_tuple_slots.find(name_);
    if (slots == var_tuple_slots.end()) {
      var_tuple_slots.emplace(name_, tuple_slots());
    } else {
      slots->second.first_element = false;
      slots->second.slots_seen = 0;
    }
  }
}

void json_data_handler::end_object() {
  // The pop below closes the object's last member. An empty object has
  // none: its own name stays on the stack for the member that holds it to
  // close, or the sibling after it would lose its prefix. An empty element
  // of an array of tuples keeps the early end it always had.
  const bool empty = last_event == after_object_start;
  last_event = after_object_end;
  if (skipping) {
    if (!empty && !key_stack.empty()) pop_key();
    return;
  }
  if (empty && kind_of(name_) == tuple_kind) return;
  if (key_stack.size() >= 2) {
    const std::string parent = prefix(key_stack.size() - 1);
    if (kind_of(parent) == tuple_array_kind) {
      // The object just closed is one element of an array of tuples: count
      // it in the nearest enclosing array.
      const array_dims* found = nullptr;
      for (std::size_t n = key_stack.size() - 1; n >= 1 && !found; --n) {
        auto it = var_array_dims.find(prefix(n));
        if (it != var_array_dims.end()) found = &it->second;
      }
      if (found == nullptr) {
        auto it = var_array_dims.find(name_);
        if (it == var_array_dims.end()) unexpected_error(name_, "not an array");
        found = &it->second;
      }
      array_dims record = *found;
      if (!record.dims.empty()) {
        ++record.counts[record.dims.size() - 1];
        set_outer_dims(record);
      }
      auto slots = var_tuple_slots.find(parent);
      if (slots == var_tuple_slots.end())
        unexpected_error(parent, "found close object, not a tuple var");
      if (slots->second.first_element)
        slots->second.first_element = false;
      else if (slots->second.slots_seen != slots->second.slots)
        throw_tuple_size_mismatch(parent);
    }
  }
  save_key_value_pair();
}

void json_data_handler::set_outer_dims(const array_dims& record) {
  for (std::size_t n = key_stack.size(); n-- > 1;) {
    auto it = var_array_dims.find(prefix(n));
    if (it != var_array_dims.end()) {
      it->second = record;
      return;
    }
  }
  unexpected_error(name_, "ill-formed array");
}

void json_data_handler::start_array() {
  if (key_stack.empty())
    throw json_error("Expecting JSON object, found array.");
  if (skipping) return;
  int& kind = var_kinds[name_];
  if (kind == scalar_kind && !values_r.empty())
    throw_variable_error(name_, "non-scalar array value");
  if (kind == scalar_kind)
    kind = array_kind;
  else if (kind == tuple_kind)
    unexpected_error(name_, "ill-formed tuple");
  array_dims* record = current_array_dims();
  if (record != nullptr) {
    ++record->depth;
    if (record->dims.size() < static_cast<std::size_t>(record->depth)) {
      if (record->holds_numbers) record->mixed_depth = true;
      record->dims.push_back(0);
      record->counts.push_back(0);
    }
  } else {
    array_dims fresh;
    fresh.dims.push_back(0);
    fresh.counts.push_back(0);
    fresh.depth = 1;
    record = &var_array_dims.emplace(name_, std::move(fresh)).first->second;
    array_dims_ = record;
  }
  if (record->depth > 1) ++record->counts[record->depth - 2];
  array_start_i = values_i.size();
  array_start_r = values_r.size();
}

void json_data_handler::end_array() {
  if (skipping) return;
  array_dims* record = current_array_dims();
  if (record == nullptr || record->depth == 0)
    unexpected_error(name_, "ill-formed array");
  const std::size_t level = record->depth - 1;
  const std::size_t d = record->dims[level];
  std::size_t n;
  if (kind_of(name_) == tuple_array_kind
      || static_cast<std::size_t>(record->depth) != record->dims.size())
    n = record->counts[level];  // elements are arrays or tuples
  else if (current_is_int())
    n = values_i.size() - array_start_i;
  else
    n = values_r.size() - array_start_r;
  if (d == 0)
    record->dims[level] = n;
  else if (d != n)
    throw_variable_error(name_, "non-rectangular array");
  record->counts[level] = 0;
  --record->depth;
}

void json_data_handler::null() {
  if (!skipping) throw_variable_error(name_, "null values not allowed");
}

void json_data_handler::boolean(bool) {
  if (!skipping) throw_variable_error(name_, "boolean values not allowed");
}

// The reader sends these only for integers outside the 32-bit ranges; the
// nearest double keeps 53 significant bits.
void json_data_handler::number_int64(std::int64_t n) {
  number_double(static_cast<double>(n));
}

void json_data_handler::number_unsigned_int64(std::uint64_t n) {
  number_double(static_cast<double>(n));
}

void json_data_handler::string(const std::string& s) {
  if (skipping) return;
  double x;
  if (s == "-Inf" || s == "-Infinity")
    x = -std::numeric_limits<double>::infinity();
  else if (s == "Inf" || s == "Infinity")
    x = std::numeric_limits<double>::infinity();
  else if (s == "NaN")
    x = std::numeric_limits<double>::quiet_NaN();
  else
    throw_variable_error(name_, "string values not allowed");
  number_double(x);
}

// From the first number that is not a 32-bit integer on, the full name is
// real for good: the integers so far move over to the real values.
void json_data_handler::promote_ints_to_double() {
  *is_int_ = false;
  values_r.insert(values_r.end(), values_i.begin(), values_i.end());
  array_start_r = array_start_i;
  array_start_i = 0;
  values_i.clear();
}

void json_data_handler::save_key_value_pair() {
  if (key_stack.empty()) return;
  if (skipping) {
    pop_key();
    return;
  }
  const int kind = kind_of(name_);
  if (kind < 0) unexpected_error(name_, "unknown variable");
  if (kind == tuple_kind || kind == tuple_array_kind) {
    // Its members were stored as they ended.
    pop_key();
    return;
  }
  const bool is_new = !vars_r.count(name_) && !vars_i.count(name_);
  const bool is_int = current_is_int();
  const array_dims* record = current_array_dims();
  const std::vector<std::size_t> dims =
      record ? record->dims : std::vector<std::size_t>();
  const std::size_t n_values = is_int ? values_i.size() : values_r.size();
  if (dims.size() >= 2) {
    if (n_values != dims_product(dims))
      throw_variable_error(name_, "ill-formed array");
    if (is_int)
      reorder_to_column_major(values_i, dims);
    else
      reorder_to_column_major(values_r, dims);
  }
  const bool mixed_depth = record != nullptr && record->mixed_depth;
  if (is_new) {
    if (mixed_depth) throw_variable_error(name_, "ill-formed array");
    saved_kinds[name_] =
        (kind == array_kind
         || prefix_has_kind(key_stack.size() - 1, tuple_array_kind))
            ? 1
            : 0;
    if (is_int)
      vars_i[name_] = {std::move(values_i), dims};
    else
      vars_r[name_] = {std::move(values_r), dims};
    values_i.clear();
    values_r.clear();
  } else {
    // The same member in a later element of an array of tuples.
    if (!prefix_has_kind(key_stack.size(), tuple_array_kind))
      unexpected_error(name_, "not array of tuples");
    auto stored_i = vars_i.find(name_);
    const bool stored_int = stored_i != vars_i.end();
    const std::vector<std::size_t>& stored_dims =
        stored_int ? stored_i->second.second : vars_r[name_].second;
    // Every element must give the member the same shape, not just the
    // same count.
    if (dims_product(stored_dims) != n_values || stored_dims != dims)
      throw_tuple_size_mismatch(name_);
    if (mixed_depth) throw_variable_error(name_, "ill-formed array");
    saved_kinds[name_] = 1;
    if (stored_int && !is_int) {
      std::vector<double> merged(stored_i->second.first.begin(),
                                 stored_i->second.first.end());
      merged.insert(merged.end(), values_r.begin(), values_r.end());
      vars_i.erase(stored_i);
      vars_r[name_] = {std::move(merged), dims};
    } else if (stored_int) {
      auto& entry = stored_i->second;
      entry.first.insert(entry.first.end(), values_i.begin(), values_i.end());
      entry.second = dims;
    } else {
      auto& entry = vars_r[name_];
      if (is_int)
        entry.first.insert(entry.first.end(), values_i.begin(),
                           values_i.end());
      else
        entry.first.insert(entry.first.end(), values_r.begin(),
                           values_r.end());
      entry.second = dims;
    }
  }
  pop_key();
}

std::size_t json_data_handler::convert_offset_rtl_2_ltr(
    const std::string& name, std::size_t offset,
    const std::vector<std::size_t>& dims) {
  if (offset >= dims_product(dims))
    throw json_error("Variable: " + name + ", ill-formed data.");
  const std::size_t n = dims.size();
  if (n == 1) return offset;
  std::vector<std::size_t> index(n);
  std::size_t block = dims_product(dims) / dims[0];
  std::size_t rest = offset;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    index[k] = rest / block;
    rest %= block;
    block /= dims[k + 1];
  }
  index[n - 1] = rest;
  std::size_t result = index[n - 1];
  for (std::size_t k = n - 1; k-- > 0;) result = index[k] + dims[k] * result;
  return result;
}

// A member of an array of tuples gets the dims of the arrays around it in
// front of its own.
void json_data_handler::update_array_dims() {
  for (const auto& saved : saved_kinds) {
    if (saved.second != 1) continue;
    const std::string& name = saved.first;
    std::vector<std::string> parts;
    boost::algorithm::split(parts, name, boost::algorithm::is_any_of("."));
    std::vector<std::size_t> dims;
    std::string path;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k > 0) path += '.';
      path += parts[k];
      auto record = var_array_dims.find(path);
      if (record != var_array_dims.end())
        dims.insert(dims.end(), record->second.dims.begin(),
                    record->second.dims.end());
    }
    std::size_t n_values;
    std::vector<std::size_t>* stored_dims;
    auto in_i = vars_i.find(name);
    if (in_i != vars_i.end()) {
      n_values = in_i->second.first.size();
      stored_dims = &in_i->second.second;
    } else {
      auto in_r = vars_r.find(name);
      if (in_r == vars_r.end())
        throw json_error("Variable: " + name + ", ill-formed JSON.");
      n_values = in_r->second.first.size();
      stored_dims = &in_r->second.second;
    }
    if (stored_dims->size() != dims.size()) *stored_dims = dims;
    // Elements that name different members give each too few values.
    if (dims_product(*stored_dims) != n_values)
      throw_tuple_size_mismatch(name);
  }
}

}  // namespace json
}  // namespace velk
