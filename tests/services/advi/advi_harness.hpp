/*
 * Drives either of two variational services from one bundle of settings and gathers the results in
 * one struct for a test to inspect. A test passes a model, an advi_settings and a new advi_run to
 * run_service, which settles the starting values and goes through call_service to the service of
 * the chosen family; the run's log, writers and interrupt are handed to that service. The writers
 * append and nothing here clears them, so reusing an advi_run would mix the rows of two runs.
 */
#ifndef VELK_TESTS_SERVICES_ADVI_ADVI_HARNESS_HPP
#define VELK_TESTS_SERVICES_ADVI_ADVI_HARNESS_HPP

// Runs an ADVI service with the command line's defaults unless a test
// changes them, and keeps everything it logs and writes.

#include <model/recording_callbacks.hpp>
#include <services/message_log.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/advi/fullrank.hpp>
#include <velk/services/advi/meanfield.hpp>

#include <string>
#include <vector>

namespace velk_test {

enum class family { meanfield, fullrank };

// The text is also part of golden file names, such as meanfield_gaussian.txt, so a change here
// makes those tests look for other files.
inline const char* name_of(family f) {
  return f == family::meanfield ? "meanfield" : "fullrank";
}

// The variational method's defaults on the command line.
struct advi_settings {
  unsigned int seed = 1234;
  unsigned int chain = 1;
  double init_radius = 2;
  int grad_samples = 1;
  int elbo_samples = 100;
  int max_iterations = 10000;
  double tol_rel_obj = 0.01;
  double eta = 1;
  bool adapt_engaged = true;
  int adapt_iterations = 50;
  int eval_elbo = 100;
  // The mean is written as a row before the draws, so 1000 gives 1001 output rows.
  int output_samples = 1000;
};

// Every call in order ("names", "values", "text: ..."), with the names, the
// rows of values and the text lines kept apart as well.
class table_writer : public velk::callbacks::writer {
 public:
  // Keeps the relative order of the different kinds of call, which the separate lists lose. A
  // blank call leaves its trace only here.
  std::vector<std::string> calls;
  std::vector<std::vector<std::string>> names;
  std::vector<std::vector<double>> rows;
  std::vector<std::string> texts;

  void operator()(const std::vector<std::string>& n) override {
    calls.push_back("names");
    names.push_back(n);
  }
  void operator()(const std::vector<double>& row) override {
    calls.push_back("values");
    rows.push_back(row);
  }
  void operator()() override { calls.push_back("blank"); }
  void operator()(const std::string& text) override {
    calls.push_back("text: " + text);
    texts.push_back(text);
  }
};

struct advi_run {
  // Stays -1 until run_service stores the service's result, so a run that never took place cannot
  // pass a check for 0.
  int code = -1;
  message_log log;
  table_writer init;
  table_writer output;
  table_writer diagnostic;
  counting_interrupt interrupt;
};

// Both instantiations have the same signature, so a pointer to either is chosen first and one
// argument list serves both. The result is only returned; r.code is left to run_service.
inline int call_service(family f, velk::model::model_base& model,
                        const velk::io::var_context& init,
                        const advi_settings& s, advi_run& r) {
  const auto service = f == family::meanfield
                           ? &velk::services::experimental::advi::meanfield<
                                 velk::model::model_base>
                           : &velk::services::experimental::advi::fullrank<
                                 velk::model::model_base>;
  return service(model, init, s.seed, s.chain, s.init_radius, s.grad_samples,
                 s.elbo_samples, s.max_iterations, s.tol_rel_obj, s.eta,
                 s.adapt_engaged, s.adapt_iterations, s.eval_elbo,
                 s.output_samples, r.interrupt, r.log, r.init, r.output,
                 r.diagnostic);
}

// A null init means no given starting values, and the empty context takes its place. That context
// is a local, which lives until the service has returned.
inline void run_service(family f, velk::model::model_base& model,
                        const advi_settings& s, advi_run& r,
                        const velk::io::var_context* init = nullptr) {
  const velk::io::empty_var_context none;
  r.code = call_service(f, model, init != nullptr ? *init : none, s, r);
}

}  // namespace velk_test

#endif
