// Every kind of value the tree takes, through the whole parser: a word is
// either accepted, and then the parsed tree prints the expected line, or
// refused with the two error lines and status 64.

#include "cmdline_harness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the tables below. check decides which outcome to expect from line alone: a non-empty
// line means accepted, an empty one means refused. An accepted row therefore needs a non-empty
// line, or it would be tested against the error text instead.
struct value_case {
  // The command line without the program name, which parsed_tree::parse puts in front. Each
  // element is one argv word, so a space inside an element stays part of the value.
  std::vector<std::string> words;
  // Accepted: a whole line of the parsed tree. Refused: empty.
  std::string line;
  // Refused: the offending text, the argument's name and its validity text.
  std::string value;
  // Compared character for character with the error output, so the range text has to match the
  // parser's number format and spacing, as in "0.100000 <= delta <= 1.000000".
  std::string name;
  std::string valid;
};

// The three refusal fields stay empty; check reads them only when line is empty.
value_case accepted(std::vector<std::string> words, std::string line) {
  return {std::move(words), std::move(line), "", "", ""};
}

// Leaves line empty, which is what sends the row to the error branch of check. The offending text
// is given separately from words because the message quotes just the part after "=": for "thin=0"
// it is "0".
value_case refused(std::vector<std::string> words, std::string value,
                   std::string name, std::string valid) {
  return {std::move(words), "", std::move(value), std::move(name),
          std::move(valid)};
}

// Each row is parsed and judged on its own, with non-fatal expectations, so one failing row does
// not hide the rows after it.
void check(const std::vector<value_case>& cases) {
  for (const auto& c : cases) {
    std::string label;
    // Builds the text that identifies the row, for example "sample num_samples=0 ".
    for (const auto& w : c.words)
      label += w + " ";
    // All rows share the same few expectation lines, so a failure would not tell which row it came
    // from; the trace adds the row's words to every failure until the end of this iteration.
    SCOPED_TRACE(label);
    // A new tree for each row, because parsing stores values in the tree: with a shared one, a
    // thin=5 from one row could still be set while the next is checked.
    velk_test::parsed_tree t;
    const auto out = t.parse(c.words);
    // Holds for both outcomes: an accepted line prints nothing by itself, and a refusal writes to
    // the error stream only.
    EXPECT_EQ("", out.info);
    if (!c.line.empty()) {
      EXPECT_EQ(0, out.code);
      EXPECT_EQ("", out.err);
      const std::string printed = t.printed();
      // The added newlines make this a search for a whole line, the very first one included.
      // Indentation and the "(Default)" mark count too: "    thin = 5" matches neither "    thin =
      // 50" nor "    thin = 5 (Default)", and an unindented "id = 0" cannot match a deeper
      // setting.
      EXPECT_NE(std::string::npos, ("\n" + printed).find("\n" + c.line + "\n"))
          << printed;
    } else {
      EXPECT_EQ(64, out.code);
      // The whole error text is compared, not searched, so a further message or a usage hint after
      // these two lines would fail the row.
      EXPECT_EQ(c.value + " is not a valid value for \"" + c.name + "\"\n" +
                    "  Valid values: " + c.valid + "\n",
                out.err);
    }
  }
}

const char* bool_valid = "[0, 1, false, true]";

// Integers are read from the front of the word: "5x" gives 5 and " 7" gives 7, while "ten" has no
// digits to read and is refused. 2147483648 is 2^31, one more than a signed 32-bit int holds, and
// is refused although the validity text mentions the lower bound only. Booleans are matched
// exactly, so "True" fails on its capital letter.
TEST(argument_values, sampling_settings) {
  check({
      accepted({"sample", "num_samples=0"}, "    num_samples = 0"),
      refused({"sample", "num_samples=-1"}, "-1", "num_samples",
              "0 <= num_samples"),
      refused({"sample", "num_samples=ten"}, "ten", "num_samples",
              "0 <= num_samples"),
      refused({"sample", "num_samples=2147483648"}, "2147483648", "num_samples",
              "0 <= num_samples"),
      accepted({"sample", "num_warmup=0"}, "    num_warmup = 0"),
      accepted({"sample", "thin=5x"}, "    thin = 5"),
      accepted({"sample", "thin= 7"}, "    thin = 7"),
      refused({"sample", "thin=0"}, "0", "thin", "0 < thin"),
      accepted({"sample", "save_warmup=1"}, "    save_warmup = true"),
      accepted({"sample", "save_warmup=false"},
               "    save_warmup = false (Default)"),
      refused({"sample", "save_warmup=True"}, "True", "save_warmup",
              bool_valid),
      refused({"sample", "save_warmup=yes"}, "yes", "save_warmup", bool_valid),
      refused({"sample", "num_chains=0"}, "0", "num_chains", "0 < num_chains"),
      accepted({"sample", "num_chains=4"}, "    num_chains = 4"),
  });
}

// The doubles probe the edges of their ranges. 0.9999999999999999 is still below 1, so it is
// accepted, and only printing rounds it to 1. nan fails every comparison, -0.0 equals 0, and
// 1e-400 is too small for a double, so none of them passes "0 < gamma", while 1e-300 and inf do.
// The default is recognised by value, not spelling: 0.050 prints as "0.05 (Default)".
TEST(argument_values, adaptation_settings) {
  check({
      accepted({"sample", "adapt", "delta=0.1"}, "      delta = 0.1"),
      accepted({"sample", "adapt", "delta=0.9999999999999999"},
               "      delta = 1"),
      refused({"sample", "adapt", "delta=1"}, "1", "delta",
              "0.100000 <= delta <= 1.000000"),
      refused({"sample", "adapt", "delta=0.05"}, "0.05", "delta",
              "0.100000 <= delta <= 1.000000"),
      refused({"sample", "adapt", "delta=nan"}, "nan", "delta",
              "0.100000 <= delta <= 1.000000"),
      refused({"sample", "adapt", "gamma=0"}, "0", "gamma", "0 < gamma"),
      refused({"sample", "adapt", "gamma=-0.0"}, "-0.0", "gamma", "0 < gamma"),
      refused({"sample", "adapt", "gamma=nan"}, "nan", "gamma", "0 < gamma"),
      refused({"sample", "adapt", "gamma=1e-400"}, "1e-400", "gamma",
              "0 < gamma"),
      accepted({"sample", "adapt", "gamma=1e-300"}, "      gamma = 1e-300"),
      accepted({"sample", "adapt", "gamma=inf"}, "      gamma = inf"),
      accepted({"sample", "adapt", "gamma=0.050"},
               "      gamma = 0.05 (Default)"),
      accepted({"sample", "adapt", "engaged=0"}, "      engaged = false"),
      accepted({"sample", "adapt", "save_metric=1"},
               "      save_metric = true"),
      accepted({"sample", "adapt", "init_buffer=0"}, "      init_buffer = 0"),
      accepted({"sample", "adapt", "term_buffer=0"}, "      term_buffer = 0"),
      accepted({"sample", "adapt", "init_buffer=4294967295"},
               "      init_buffer = 4294967295"),
      accepted({"sample", "adapt", "window=1"}, "      window = 1"),
      accepted({"sample", "adapt", "window=25"}, "      window = 25 (Default)"),
  });
}

// Unsigned settings once wrapped: -1 became 4294967295, 2^32 + 1 became 1,
// and a zero window emptied the slow adaptation windows.
TEST(argument_values, unsigned_settings_are_refused_rather_than_wrapped) {
  // The large numbers are chosen so that a wrapped value would look valid: 4294967296 would become
  // 0, 4294967297 would become 1, and 4294967321, which is 2^32 + 25, would become 25, the default
  // window. Likewise -50 would turn into 4294967246. The message must quote the text as typed, not
  // a converted number.
  check({
      refused({"sample", "adapt", "init_buffer=-1"}, "-1", "init_buffer",
              "0 <= init_buffer"),
      refused({"sample", "adapt", "init_buffer=4294967296"}, "4294967296",
              "init_buffer", "0 <= init_buffer"),
      refused({"sample", "adapt", "term_buffer=4294967297"}, "4294967297",
              "term_buffer", "0 <= term_buffer"),
      refused({"sample", "adapt", "term_buffer=-50"}, "-50", "term_buffer",
              "0 <= term_buffer"),
      refused({"sample", "adapt", "window=0"}, "0", "window", "0 < window"),
      refused({"sample", "adapt", "window=-1"}, "-1", "window", "0 < window"),
      refused({"sample", "adapt", "window=4294967321"}, "4294967321", "window",
              "0 < window"),
  });
}

// Settings nested under a choice come after the word that makes the choice, and the printed
// indentation follows the depth: metric sits below algorithm=hmc at eight spaces, int_time below
// engine=static at twelve. For a choice, the validity text is the list of its alternatives. Both
// ends of the stepsize_jitter range belong to it, so 1 passes while 1.5 and -0.1 do not.
TEST(argument_values, hamiltonian_settings) {
  check({
      accepted({"sample", "algorithm=fixed_param"},
               "    algorithm = fixed_param"),
      refused({"sample", "algorithm=gibbs"}, "gibbs", "algorithm",
              "hmc, fixed_param"),
      accepted({"sample", "algorithm=hmc", "metric=unit_e"},
               "        metric = unit_e"),
      accepted({"sample", "algorithm=hmc", "metric=diag_e"},
               "        metric = diag_e (Default)"),
      refused({"sample", "algorithm=hmc", "metric=foo"}, "foo", "metric",
              "unit_e, diag_e, dense_e"),
      accepted({"sample", "algorithm=hmc", "engine=static", "int_time=3"},
               "            int_time = 3"),
      refused({"sample", "algorithm=hmc", "engine=static", "int_time=0"}, "0",
              "int_time", "0 < int_time"),
      refused({"sample", "algorithm=hmc", "engine=xhmc"}, "xhmc", "engine",
              "static, nuts"),
      accepted({"sample", "algorithm=hmc", "engine=nuts", "max_depth=1"},
               "            max_depth = 1"),
      refused({"sample", "algorithm=hmc", "engine=nuts", "max_depth=0"}, "0",
              "max_depth", "0 < max_depth"),
      accepted({"sample", "algorithm=hmc", "stepsize_jitter=1"},
               "        stepsize_jitter = 1"),
      refused({"sample", "algorithm=hmc", "stepsize_jitter=1.5"}, "1.5",
              "stepsize_jitter", "0.000000 <= stepsize_jitter <= 1.000000"),
      refused({"sample", "algorithm=hmc", "stepsize_jitter=-0.1"}, "-0.1",
              "stepsize_jitter", "0.000000 <= stepsize_jitter <= 1.000000"),
      refused({"sample", "algorithm=hmc", "stepsize=0"}, "0", "stepsize",
              "0 < stepsize"),
      accepted({"sample", "algorithm=hmc", "metric_file=m.json"},
               "        metric_file = m.json"),
  });
}

// Several names occur in more than one method, such as iter, jacobian, num_chains and
// history_size, and each place has to be checked by itself: history_size is below algorithm=lbfgs
// in optimize but directly below pathfinder. File names are accepted as plain text, and none of
// the files named here is created. 1e-9 is echoed as 1e-09 because streams print at least two
// exponent digits.
TEST(argument_values, settings_of_the_other_methods) {
  check({
      accepted({"optimize", "jacobian=1"}, "    jacobian = true"),
      refused({"optimize", "iter=0"}, "0", "iter", "0 < iter"),
      accepted({"optimize", "algorithm=newton"}, "    algorithm = newton"),
      accepted({"optimize", "algorithm=bfgs", "tol_grad=1e-10"},
               "        tol_grad = 1e-10"),
      refused({"optimize", "algorithm=lbfgs", "history_size=0"}, "0",
              "history_size", "0 < history_size"),
      refused({"optimize", "algorithm=lbfgs", "init_alpha=0"}, "0",
              "init_alpha", "0 < init_alpha"),
      accepted({"variational", "algorithm=fullrank"},
               "    algorithm = fullrank"),
      refused({"variational", "adapt", "iter=0"}, "0", "iter", "0 < iter"),
      refused({"variational", "eta=0"}, "0", "eta", "0 < eta"),
      accepted({"diagnose", "test=gradient", "epsilon=1e-9"},
               "        epsilon = 1e-09"),
      refused({"diagnose", "test=gradient", "epsilon=0"}, "0", "epsilon",
              "0 < epsilon"),
      refused({"diagnose", "test=gradient", "error=nan"}, "nan", "error",
              "0 < error"),
      refused({"diagnose", "test=hessian"}, "hessian", "test", "gradient"),
      accepted({"generate_quantities", "fitted_params=fit.csv"},
               "    fitted_params = fit.csv"),
      refused({"generate_quantities", "num_chains=0"}, "0", "num_chains",
              "0 < num_chains"),
      accepted({"pathfinder", "history_size=3"}, "    history_size = 3"),
      refused({"pathfinder", "num_paths=0"}, "0", "num_paths", "0 < num_paths"),
      accepted({"pathfinder", "psis_resample=0"}, "    psis_resample = false"),
      accepted({"log_prob", "jacobian=0"}, "    jacobian = false"),
      accepted({"log_prob", "constrained_params=p.json"},
               "    constrained_params = p.json"),
      accepted({"laplace", "draws=0"}, "    draws = 0"),
      refused({"laplace", "draws=-1"}, "-1", "draws", "0 <= draws"),
      accepted({"laplace", "mode=mode.csv"}, "    mode = mode.csv"),
      refused({"laplace", "calculate_lp=2"}, "2", "calculate_lp", bool_valid),
  });
}

// id, num_threads and init print without indentation, the settings below output, random and data
// with two spaces. Both sides of each limit are tried: 18 and 19 for sig_figs, 4294967295 and
// 4294967296 for seed, and -1 and -2 for both, where -1 is the one negative number allowed.
// seed=12.9 stops at the dot and gives 12, whereas init=1e400, beyond the range of a double, is
// kept as typed.
TEST(argument_values, top_level_settings) {
  const char* sig_figs_valid =
      "0 <= integer <= 18 or -1 to use the default number of significant "
      "figures";
  // The two spaces before "or" are part of the expected message; closing them up makes the seed
  // rows fail.
  const char* seed_valid =
      "non-negative integer < 4294967296  or -1 to generate seed from system "
      "time";
  check({
      accepted({"sample", "id=0"}, "id = 0"),
      refused({"sample", "id=-1"}, "-1", "id", "id >= 0"),
      accepted({"sample", "output", "refresh=0"}, "  refresh = 0"),
      refused({"sample", "output", "refresh=-5"}, "-5", "refresh",
              "0 <= refresh"),
      accepted({"sample", "output", "sig_figs=0"}, "  sig_figs = 0"),
      accepted({"sample", "output", "sig_figs=18"}, "  sig_figs = 18"),
      accepted({"sample", "output", "sig_figs=-1"},
               "  sig_figs = -1 (Default)"),
      refused({"sample", "output", "sig_figs=19"}, "19", "sig_figs",
              sig_figs_valid),
      refused({"sample", "output", "sig_figs=-2"}, "-2", "sig_figs",
              sig_figs_valid),
      accepted({"sample", "output", "save_cmdvelk_config=true"},
               "  save_cmdvelk_config = true"),
      accepted({"sample", "num_threads=1"}, "num_threads = 1 (Default)"),
      refused({"sample", "num_threads=4"}, "4", "num_threads",
              "num_threads == 1"),
      accepted({"sample", "random", "seed=0"}, "  seed = 0"),
      accepted({"sample", "random", "seed=4294967295"}, "  seed = 4294967295"),
      accepted({"sample", "random", "seed=12.9"}, "  seed = 12"),
      refused({"sample", "random", "seed=-2"}, "-2", "seed", seed_valid),
      refused({"sample", "random", "seed=4294967296"}, "4294967296", "seed",
              seed_valid),
      refused({"sample", "random", "seed=abc"}, "abc", "seed", seed_valid),
      // init keeps its text for the driver to read as a radius or a file.
      accepted({"sample", "init=0.5"}, "init = 0.5"),
      accepted({"sample", "init=1e400"}, "init = 1e400"),
      accepted({"sample", "init=2chains.json"}, "init = 2chains.json"),
      accepted({"sample", "init=-1"}, "init = -1"),
      accepted({"sample", "init=2"}, "init = 2 (Default)"),
      accepted({"sample", "data", "file=my data.json"},
               "  file = my data.json"),
  });
}

}  // namespace
