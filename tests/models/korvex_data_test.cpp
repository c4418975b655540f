// Reading and checking the data, metadata, dims and flat names.

#include "korvex_data.hpp"

#include <models/korvex/korvex_model.hpp>
#include <models/korvex/new_model.hpp>
#include <velk/math/version.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using korvex_test::constant_data;
using korvex_test::data_set;
using korvex_test::format;

// Each bad-data row goes through one pipeline: base_data() is edited, written out as JSON or rdump
// text, possibly altered as text, parsed into a context and handed to the model constructor, whose
// exception must match in type and full message. The remaining tests build valid models and
// compare counts, dims, names and log densities with hand-worked values. Two orders of beta and
// phi matter here: the unconstrained vector runs over subjects first, the constrained output over
// conditions first.
const std::string kWhere = "korvex_model_namespace::korvex_model: ";
// These suffixes close the expected messages, which are compared whole, so they must change
// together with the positions the model reports for korvex.velk.
const std::string kLoc63 = " (in 'korvex.velk', line 2, column 2 to column 25)";
const std::string kLoc64 = " (in 'korvex.velk', line 3, column 2 to column 23)";
const std::string kLoc65 = " (in 'korvex.velk', line 4, column 2 to column 27)";
const std::string kLoc69 = " (in 'korvex.velk', line 5, column 2 to column 70)";
const std::string kLoc73 = " (in 'korvex.velk', line 7, column 2 to column 74)";

// Names the catch clause a row must reach. std::domain_error derives from std::logic_error, not
// std::runtime_error, so the two clauses cannot stand in for each other.
enum class kind { domain, runtime };

// The changes apply in a fixed order: edit on the data set, drop while its text is written, retext
// on the finished text. The last two members have defaults, so a row may end after json_message.
struct bad_data_case {
  const char* label;
  std::function<void(data_set&)> edit;  // applied to 1 x 2 x 3 data
  std::string drop;                     // a variable left out
  kind type;
  std::string json_message;
  std::string rdump_message = "";  // empty: the same as json_message
  // An edit of the document text, for what the data set cannot hold.
  std::string (*retext)(const std::string&, format) = nullptr;
};

// The first choice written as 2.5.
std::string real_choice(const std::string& text, format f) {
  // The anchor ends right after the first choice, so the insertion turns 2 into 2.5. It relies on
  // base_data() giving the first subject a choice of 2 on the first trial.
  const std::string from =
      f == format::json ? "\"choice\": [[[2" : "choice <- structure(c(2";
  std::string out = text;
  const std::size_t at = out.find(from);
  // Without a match the text stays valid, and the row then fails with "no exception" instead of
  // passing unnoticed.
  if (at != std::string::npos) out.insert(at + from.size(), ".5");
  return out;
}

// 1 condition, 2 subjects, 3 trials, all valid.
data_set base_data() {
  data_set d = constant_data(1, 2, 3, 2, 60.0);
  // Only the second subject changes; the first keeps choice 2 on every trial, which real_choice
  // searches for. The 0 is a missed trial, and the rewards below touch both limits, 0 and 120.
  d.choice[0][1] = {1, 0, 3};
  d.reward[0][0] = {0.0, 120.0, 55.5};
  return d;
}

// Messages count from 1 and put the condition before the subject, so choice[0][1][2] appears as
// "choice[1, 2][3]". Rows that break two things at once pin the order of the checks: nSubjects 0
// has to be reported even when choice is absent.
std::vector<bad_data_case> bad_data_cases() {
  // Shared by the failures to find or shape a variable; range failures start with kWhere instead.
  const std::string dims_stage = "processing stage=data initialization; ";
  return {
      {"nSubjects 0", [](data_set& d) { d.nS = 0; }, "", kind::domain,
       "Exception: " + kWhere +
           "nSubjects is 0, but must be greater than or equal to 1.000000" +
           kLoc63},
      {"nSubjects 0 stops before a missing choice is read",
       [](data_set& d) { d.nS = 0; }, "choice", kind::domain,
       "Exception: " + kWhere +
           "nSubjects is 0, but must be greater than or equal to 1.000000" +
           kLoc63},
      {"nTrials -3", [](data_set& d) { d.nT = -3; }, "", kind::domain,
       "Exception: " + kWhere +
           "nTrials is -3, but must be greater than or equal to 1.000000" +
           kLoc64},
      {"nConditions 0", [](data_set& d) { d.nC = 0; }, "", kind::domain,
       "Exception: " + kWhere +
           "nConditions is 0, but must be greater than or equal to 1.000000" +
           kLoc65},
      {"nSubjects missing", [](data_set&) {}, "nSubjects", kind::runtime,
       "Exception: variable does not exist; " + dims_stage +
           "variable name=nSubjects; base type=int" + kLoc63},
      {"choice 5", [](data_set& d) { d.choice[0][1][2] = 5; }, "", kind::domain,
       "Exception: " + kWhere +
           "choice[1, 2][3] is 5, but must be less than or equal to 4.000000" +
           kLoc69},
      {"choice 5 early and -1 late: the lower bound first",
       [](data_set& d) {
         // The 5 sits at [1, 1][1], before the -1 at [1, 2][3], yet the message names the -1: the
         // whole array is tested against the lower bound before the upper bound is looked at.
         d.choice[0][0][0] = 5;
         d.choice[0][1][2] = -1;
       },
       "", kind::domain,
       "Exception: " + kWhere +
           "choice[1, 2][3] is -1, but must be greater than or equal to "
           "0.000000" +
           kLoc69},
      {"choice with a real value", [](data_set&) {}, "", kind::runtime,
       "Exception: int variable contained non-int values; " + dims_stage +
           "variable name=choice; base type=int" + kLoc69,
       "", real_choice},
      {"choice missing", [](data_set&) {}, "choice", kind::runtime,
       "Exception: mismatch in number dimensions declared and found in "
       "context; " +
           dims_stage +
           "variable name=choice; dims declared=(1,2,3); dims found=()" +
           kLoc69,
       "Exception: variable does not exist; " + dims_stage +
           "variable name=choice; base type=int" + kLoc69},
      {"choice with a trial too many",
       [](data_set& d) {
         // Both subjects grow to four trials so the array stays rectangular, while nT remains 3.
         // The reported position=2 counts dimensions from 0 and so means the trials.
         for (auto& s : d.choice[0]) s.push_back(1);
       },
       "", kind::runtime,
       "Exception: mismatch in dimension declared and found in context; " +
           dims_stage +
           "variable name=choice; position=2; dims declared=(1,2,3); dims "
           "found=(1,2,4)" +
           kLoc69},
      {"reward 120.5", [](data_set& d) { d.reward[0][1][0] = 120.5; }, "",
       kind::domain,
       "Exception: " + kWhere +
           "reward[1, 2][1] is 120.5, but must be less than or equal to "
           "120.000000" +
           kLoc73},
      {"reward NaN",
       [](data_set& d) {
         // NaN compares false with every number, so the check has to reject whatever is not >= 0
         // rather than look for values < 0. The message shows that the lower bound catches it
         // first.
         d.reward[0][1][1] = std::numeric_limits<double>::quiet_NaN();
       },
       "", kind::domain,
       "Exception: " + kWhere +
           "reward[1, 2][2] is nan, but must be greater than or equal to "
           "0.000000" +
           kLoc73},
      {"reward -0.25", [](data_set& d) { d.reward[0][0][2] = -0.25; }, "",
       kind::domain,
       "Exception: " + kWhere +
           "reward[1, 1][3] is -0.25, but must be greater than or equal to "
           "0.000000" +
           kLoc73},
      {"reward missing", [](data_set&) {}, "reward", kind::runtime,
       "Exception: mismatch in number dimensions declared and found in "
       "context; " +
           dims_stage +
           "variable name=reward; dims declared=(1,2,3); dims found=()" +
           kLoc73,
       "Exception: variable does not exist; " + dims_stage +
           "variable name=reward; base type=double" + kLoc73},
  };
}

void expect_construction_fails(const bad_data_case& row, format f) {
  data_set d = base_data();
  row.edit(d);
  // The formats may fail differently: for a missing choice, JSON reports a mismatch in the number
  // of dimensions and rdump a variable that does not exist.
  const std::string expected = f == format::rdump && !row.rdump_message.empty()
                                   ? row.rdump_message
                                   : row.json_message;
  SCOPED_TRACE(std::string(row.label) + " [" + korvex_test::format_name(f) +
               "]");
  std::string text = d.text(f, row.drop);
  // Must follow the writing of the text, since it edits the characters that the reader will parse.
  if (row.retext) text = row.retext(text, f);
  auto context = korvex_test::read_text(text, f);
  try {
    korvex_model model(*context);
    // Reached only when the constructor accepts the bad data. An exception of an unrelated type
    // leaves this function and is reported by the test framework.
    ADD_FAILURE() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(row.type, kind::domain);
    EXPECT_EQ(expected, e.what());
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(row.type, kind::runtime);
    EXPECT_EQ(expected, e.what());
  }
}

TEST(KorvexData, BadDataFailsWithLocatedMessage) {
  for (const bad_data_case& row : bad_data_cases())
    for (format f : {format::json, format::rdump})
      expect_construction_fails(row, f);
}

TEST(KorvexData, NewModelPassesTheConstructorsException) {
  data_set d = base_data();
  d.choice[0][0][1] = 7;
  auto context = korvex_test::context_of(d, format::json);
  // The factory must let the std::domain_error for choice 7 through, neither returning a model nor
  // turning it into another type.
  EXPECT_THROW(new_model(*context, 0, nullptr), std::domain_error);
}

TEST(KorvexData, BoundsAreInclusive) {
  data_set d = constant_data(1, 1, 4, 0, 0.0);
  // Holds 0 and 4, the two limits that the bad rows overstep with -1 and 5; the rewards do the
  // same for -0.25 and 120.5.
  d.choice[0][0] = {0, 1, 4, 4};
  d.reward[0][0] = {0.0, 120.0, 0.0, 120.0};
  for (format f : {format::json, format::rdump}) {
    auto context = korvex_test::context_of(d, f);
    EXPECT_NO_THROW(korvex_model model(*context)) << format_name(f);
  }
}

// Dims and order of the stored data: each element [c][s][t] is read back
// through the model's output, which needs only the first condition's
// choices; here the check is that both formats lead to the same log
// density on data whose every element differs.
TEST(KorvexData, BothFormatsGiveTheSameModel) {
  // Three different sizes, so that swapped dimensions cannot go unnoticed.
  data_set d = korvex_test::random_data(2, 3, 5, 7);
  korvex_model from_json = korvex_test::make_model(d, format::json);
  korvex_model from_rdump = korvex_test::make_model(d, format::rdump);
  std::vector<double> theta(from_json.num_params_r());
  // Runs from -0.7 to 1.2 over the 20 coordinates. Distinct values give each subject and condition
  // its own parameters, so data stored under the wrong pair would shift the density.
  for (std::size_t i = 0; i < theta.size(); ++i) theta[i] = 0.1 * i - 0.7;
  std::vector<int> params_i;
  EXPECT_EQ(from_json.log_prob(theta, params_i, nullptr),
            from_rdump.log_prob(theta, params_i, nullptr));
}

TEST(KorvexData, MetadataAndCounts) {
  korvex_model model =
      korvex_test::make_model(constant_data(2, 3, 4, 1, 10.0), format::json);
  // Four group vectors of 2 conditions plus beta and phi of 2 x 3 each: 4 * 2 + 2 * 6 = 20.
  EXPECT_EQ(20u, model.num_params_r());
  EXPECT_EQ("korvex_model", model.model_name());
  const std::vector<std::string> info = model.model_compile_info();
  ASSERT_EQ(2u, info.size());
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // version text free.
  EXPECT_EQ(0u, info[0].rfind("velkc_version = ", 0));
  EXPECT_EQ("velkcflags = --filename-in-msg=korvex.velk", info[1]);

  // The old entry must vanish: get_param_names replaces the content, whereas the flat name
  // functions tested below append to it.
  std::vector<std::string> names{"stale"};
  model.get_param_names(names, true, true);
  EXPECT_EQ(
      (std::vector<std::string>{"beta_mu", "phi_mu", "beta_sd", "phi_sd",
                                "beta", "phi", "log_lik", "log_lik_subject"}),
      names);
  model.get_param_names(names, true, false);
  EXPECT_EQ(6u, names.size());

  std::vector<std::vector<std::size_t>> dims{{99}};
  model.get_dims(dims, false, true);
  // log_lik is subjects by trials, 3 x 4, with no condition dimension.
  EXPECT_EQ((std::vector<std::vector<std::size_t>>{
                {2}, {2}, {2}, {2}, {2, 3}, {2, 3}, {3, 4}, {3}}),
            dims);
  model.get_dims(dims, false, false);
  EXPECT_EQ(6u, dims.size());
}

TEST(KorvexData, ConstrainedNamesRunFirstIndexFastest) {
  korvex_model model =
      korvex_test::make_model(constant_data(2, 3, 4, 1, 10.0), format::rdump);
  std::vector<std::string> names{"kept"};
  model.constrained_param_names(names, false, true);
  // The old entry plus 20 parameters, 12 log_lik and 3 log_lik_subject values.
  ASSERT_EQ(1u + 35u, names.size());
  EXPECT_EQ("kept", names[0]);
  const std::vector<std::string> head(names.begin() + 1, names.begin() + 9);
  EXPECT_EQ((std::vector<std::string>{"beta_mu.1", "beta_mu.2", "phi_mu.1",
                                      "phi_mu.2", "beta_sd.1", "beta_sd.2",
                                      "phi_sd.1", "phi_sd.2"}),
            head);
  const std::vector<std::string> beta(names.begin() + 9, names.begin() + 15);
  EXPECT_EQ((std::vector<std::string>{"beta.1.1", "beta.2.1", "beta.1.2",
                                      "beta.2.2", "beta.1.3", "beta.2.3"}),
            beta);
  EXPECT_EQ("phi.1.1", names[15]);
  EXPECT_EQ("phi.2.3", names[20]);
  EXPECT_EQ("log_lik.1.1", names[21]);
  EXPECT_EQ("log_lik.2.1", names[22]);
  // One trial later means three places further, 21 + 3, because the subjects run first.
  EXPECT_EQ("log_lik.1.2", names[24]);
  const std::vector<std::string> tail(names.end() - 4, names.end());
  EXPECT_EQ(
      (std::vector<std::string>{"log_lik.3.4", "log_lik_subject.1",
                                "log_lik_subject.2", "log_lik_subject.3"}),
      tail);

  std::vector<std::string> no_gq;
  model.constrained_param_names(no_gq, true, false);
  EXPECT_EQ(20u, no_gq.size());
}

// The k-th unconstrained name labels the k-th unconstrained coordinate:
// beta and phi with the subject fastest within a condition.
TEST(KorvexData, UnconstrainedNamesFollowTheUnconstrainedVector) {
  korvex_model model =
      korvex_test::make_model(constant_data(2, 3, 4, 1, 10.0), format::json);
  std::vector<std::string> names;
  model.unconstrained_param_names(names, false, false);
  ASSERT_EQ(model.num_params_r(), names.size());
  EXPECT_EQ("phi_sd.2", names[7]);
  // In the constrained order the second of these would be beta.2.1.
  const std::vector<std::string> beta(names.begin() + 8, names.begin() + 14);
  EXPECT_EQ((std::vector<std::string>{"beta.1.1", "beta.1.2", "beta.1.3",
                                      "beta.2.1", "beta.2.2", "beta.2.3"}),
            beta);
  const std::vector<std::string> phi(names.begin() + 14, names.end());
  EXPECT_EQ((std::vector<std::string>{"phi.1.1", "phi.1.2", "phi.1.3",
                                      "phi.2.1", "phi.2.2", "phi.2.3"}),
            phi);

  std::vector<std::string> with_gq{"kept"};
  model.unconstrained_param_names(with_gq, false, true);
  ASSERT_EQ(1u + 35u, with_gq.size());
  // The kept entry shifts each position by one, so index 10 here is coordinate 9.
  EXPECT_EQ("beta.1.2", with_gq[10]);
  EXPECT_EQ("log_lik.1.1", with_gq[21]);
  EXPECT_EQ("log_lik_subject.3", with_gq.back());
}

// The names must label the coordinates they stand for: perturbing the
// coordinate named beta.2.1 must move the output value of the same name.
TEST(KorvexData, UnconstrainedNameMatchesTheValueItLabels) {
  korvex_model model =
      korvex_test::make_model(constant_data(2, 3, 4, 1, 10.0), format::json);
  std::vector<std::string> u_names, c_names;
  model.unconstrained_param_names(u_names, false, false);
  model.constrained_param_names(c_names, false, false);
  boost::random::mixmax rng;
  for (std::size_t k = 0; k < u_names.size(); ++k) {
    std::vector<double> theta(model.num_params_r(), 0.0);
    std::vector<int> params_i;
    std::vector<double> base, moved;
    // Both flags are false, so the output holds parameters only and lines up with c_names.
    model.write_array(rng, theta, params_i, base, false, false);
    theta[k] = 1.0;
    model.write_array(rng, theta, params_i, moved, false, false);
    std::size_t changed = 0, where = 0;
    for (std::size_t j = 0; j < base.size(); ++j)
      if (base[j] != moved[j]) {
        ++changed;
        where = j;
      }
    // Fatal on purpose, as where identifies the output only if exactly one value moved. For
    // beta.2.1, k is 11 but where is 9.
    ASSERT_EQ(1u, changed) << u_names[k];
    EXPECT_EQ(u_names[k], c_names[where]);
  }
}

TEST(KorvexData, ProfileRegistryStaysEmpty) {
  korvex_model model =
      korvex_test::make_model(constant_data(1, 1, 2, 1, 10.0), format::json);
  std::vector<double> theta(model.num_params_r(), 0.0);
  std::vector<int> params_i;
  // Evaluated first, so that the registry is checked after a run of the density rather than merely
  // after construction.
  model.log_prob(theta, params_i, nullptr);
  EXPECT_TRUE(get_velk_profile_data().empty());
  // Compares addresses: the accessor must hand out the model namespace's own registry, not a copy.
  EXPECT_EQ(&korvex_model_namespace::profiles__, &get_velk_profile_data());
}

TEST(KorvexData, VersionStringsAreDecimalDigits) {
  for (const std::string* v :
       {&velk::math::MAJOR_VERSION, &velk::math::MINOR_VERSION,
        &velk::math::PATCH_VERSION}) {
    // Needed because find_first_not_of also returns npos for an empty string.
    ASSERT_FALSE(v->empty());
    EXPECT_EQ(std::string::npos, v->find_first_not_of("0123456789")) << *v;
  }
}

}  // namespace
