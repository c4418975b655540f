/*
 * Checks the free function validate_dims and the formatter dims_msg against a small hand-written
 * context. two_vars answers the name and dimension queries with fixed data, and its own
 * validate_dims passes the context itself to the free function. The table then compares complete
 * exception texts, so wording, order of the parts and list format are all fixed.
 */
#include <velk/io/var_context.hpp>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// A context holding one real variable r (dims 4,2) and one int n (scalar).
class two_vars : public velk::io::var_context {
 public:
  // The int n counts as a real variable too, and the table expects n declared as double to pass.
  bool contains_r(const std::string& name) const override {
    return name == "r" || contains_i(name);
  }
  std::vector<double> vals_r(const std::string&) const override { return {}; }
  std::vector<std::complex<double>> vals_c(
      const std::string&) const override {
    return {};
  }
  // The scalar n and an unknown name both give an empty list, so existence has to be asked through
  // contains_r or contains_i.
  std::vector<std::size_t> dims_r(const std::string& name) const override {
    if (name == "r") return {4, 2};
    return {};
  }
  bool contains_i(const std::string& name) const override {
    return name == "n";
  }
  std::vector<int> vals_i(const std::string&) const override { return {}; }
  std::vector<std::size_t> dims_i(const std::string&) const override {
    return {};
  }
  void names_r(std::vector<std::string>& names) const override {
    names = {"n", "r"};
  }
  void names_i(std::vector<std::string>& names) const override {
    names = {"n"};
  }
  void validate_dims(const std::string& stage, const std::string& name,
                     const std::string& base_type,
                     const std::vector<std::size_t>& dims) const override {
    // The qualification is needed: a plain validate_dims would find this four-argument member and
    // hide the free function.
    velk::io::validate_dims(*this, stage, name, base_type, dims);
  }
};

struct dims_case {
  std::string name, base_type;
  std::vector<std::size_t> declared;
  std::string message;  // empty: passes
};

TEST(ValidateDims, MessagesInOrder) {
  const two_vars context;
  const std::string stage = "data initialization";
  // Positions count from zero: (4,3) against (4,2) first differs at position 1. Declaring r as int
  // fails although the sizes agree, because r is known as real but not as int.
  const std::vector<dims_case> table = {
      {"n", "int", {}, ""},
      {"n", "double", {}, ""},
      {"r", "double", {4, 2}, ""},
      {"r", "int", {4, 2},
       "int variable contained non-int values; processing stage=data "
       "initialization; variable name=r; base type=int"},
      {"q", "int", {},
       "variable does not exist; processing stage=data initialization; "
       "variable name=q; base type=int"},
      {"q", "double", {},
       "variable does not exist; processing stage=data initialization; "
       "variable name=q; base type=double"},
      {"r", "double", {4},
       "mismatch in number dimensions declared and found in context; "
       "processing stage=data initialization; variable name=r; dims "
       "declared=(4); dims found=(4,2)"},
      {"r", "double", {4, 3},
       "mismatch in dimension declared and found in context; processing "
       "stage=data initialization; variable name=r; position=1; dims "
       "declared=(4,3); dims found=(4,2)"},
      {"n", "int", {1},
       "mismatch in number dimensions declared and found in context; "
       "processing stage=data initialization; variable name=n; dims "
       "declared=(1); dims found=()"},
  };
  for (const auto& c : table) {
    // Stays empty when nothing is thrown, so a single comparison serves passing and failing rows
    // alike.
    std::string what;
    try {
      context.validate_dims(stage, c.name, c.base_type, c.declared);
    } catch (const std::runtime_error& e) {
      what = e.what();
    }
    EXPECT_EQ(what, c.message) << c.name << " as " << c.base_type;
  }
}

TEST(DimsMsg, Format) {
  const two_vars context;
  std::stringstream a, b;
  context.dims_msg(a, {3, 4});
  context.dims_msg(b, {});
  EXPECT_EQ(a.str(), "(3,4)");
  EXPECT_EQ(b.str(), "()");
}

}  // namespace
