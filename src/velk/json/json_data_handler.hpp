#ifndef VELK_JSON_JSON_DATA_HANDLER_HPP
#define VELK_JSON_JSON_DATA_HANDLER_HPP

#include <velk/json/array_dims.hpp>
#include <velk/json/json_handler.hpp>
#include <velk/json/tuple_slots.hpp>

#include <climits>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk {
namespace json {

// Full name to (flat values, dims).
using vars_map_r =
    std::map<std::string,
             std::pair<std::vector<double>, std::vector<std::size_t>>>;
using vars_map_i =
    std::map<std::string, std::pair<std::vector<int>, std::vector<std::size_t>>>;

// Turns the events of one JSON document into named real and integer
// variables. The root is an object; each member whose name is a valid
// variable name is a variable, any other member is skipped with all it
// holds. A variable stays integer while all its numbers are 32-bit integers.
// Nested arrays must be rectangular; the document lists them with the last
// index fastest and the variables hold them with the first index fastest.
// An object as value is a tuple, whose members are stored as variables
// named outer.inner; an array of objects is an array of tuples, whose
// members gather the values of all elements, element after element.
//
// Fills the two maps it is given (owned by the caller); one handler serves
// one parse. Every error raises json_error. Top-level members named in
// skipped_members are skipped as well, whatever they hold.
class json_data_handler final : public json_handler {
 public:
  json_data_handler(vars_map_r& vars_r, vars_map_i& vars_i,
                    std::vector<std::string> skipped_members = {});

  void start_text() override;
  void end_text() override;
  void start_array() override;
  void end_array() override;
  void start_object() override;
  void end_object() override;
  void null() override;
  void boolean(bool p) override;
  // The number events run for every value of a data file: defined here so
  // that the reader's adapter inlines them.
  void number_double(double x) override {
    if (skipping) return;
    promote_to_double();
    values_r.push_back(x);
    note_number();
  }
  void number_int(int n) override {
    if (skipping) return;
    if (current_is_int())
      values_i.push_back(n);
    else
      values_r.push_back(n);
    note_number();
  }
  void number_unsigned_int(unsigned n) override {
    if (skipping) return;
    if (n > static_cast<unsigned>(INT_MAX)) promote_to_double();
    if (current_is_int())
      values_i.push_back(static_cast<int>(n));
    else
      values_r.push_back(n);
    note_number();
  }
  void number_int64(std::int64_t n) override;
  void number_unsigned_int64(std::uint64_t n) override;
  void string(const std::string& s) override;
  void key(const std::string& key) override;

  // Position, in the first-index-fastest order, of the value at position
  // offset of the last-index-fastest order, for an array with these dims.
  // Raises json_error naming the variable when offset is out of range.
  static std::size_t convert_offset_rtl_2_ltr(
      const std::string& name, std::size_t offset,
      const std::vector<std::size_t>& dims);

  // Whole-string match of [a-zA-Z][a-zA-Z0-9_]*.
  static bool valid_varname(const std::string& name);

 private:
  enum : int { scalar_kind = 0, array_kind = 1, tuple_kind = 2,
               tuple_array_kind = 3 };
  enum : int { after_object_start = 0, after_object_end = 1, after_key = 2 };

  void save_key_value_pair();
  void promote_to_double() {
    if (current_is_int()) promote_ints_to_double();
  }
  void promote_ints_to_double();
  void set_outer_dims(const array_dims& record);
  void update_array_dims();
  [[noreturn]] static void unexpected_error(const std::string& name,
                                            const char* text);

  void push_key(const std::string& key);
  void pop_key();
  // The first n names of key_stack joined with ".".
  std::string prefix(std::size_t n) const;
  // Kind of a full name; -1 when never met.
  int kind_of(const std::string& name) const;
  bool prefix_has_kind(std::size_t n_prefixes, int kind) const;
  bool current_is_int() {
    return is_int_ != nullptr ? *is_int_ : look_up_is_int();
  }
  array_dims* current_array_dims() {
    return array_dims_ != nullptr ? array_dims_ : look_up_array_dims();
  }
  bool look_up_is_int();
  array_dims* look_up_array_dims();
  // Keeps every number of a full name at one array depth, the innermost.
  void note_number() {
    array_dims* record = current_array_dims();
    if (record == nullptr) return;
    if (static_cast<std::size_t>(record->depth) < record->dims.size())
      record->mixed_depth = true;
    else
      record->holds_numbers = true;
  }

  vars_map_r& vars_r;
  vars_map_i& vars_i;
  const std::vector<std::string> skipped_members;
  std::vector<std::string> key_stack;
  std::map<std::string, int> saved_kinds;
  std::map<std::string, int> var_kinds;
  std::map<std::string, array_dims> var_array_dims;
  std::map<std::string, tuple_slots> var_tuple_slots;
  std::map<std::string, bool> var_is_int;
  std::vector<double> values_r;
  std::vector<int> values_i;
  std::size_t array_start_i = 0;
  std::size_t array_start_r = 0;
  int last_event = after_object_start;
  bool skipping = true;

  // key_stack joined with ".", and its length after each key, so that the
  // full name and its prefixes cost no join per event.
  std::string name_;
  std::vector<std::size_t> name_ends_;
  // Entries of the current full name, looked up once per name rather than
  // once per number; map nodes never move, and both reset whenever the
  // full name changes.
  bool* is_int_ = nullptr;
  array_dims* array_dims_ = nullptr;
};

}  // namespace json
}  // namespace velk

#endif
