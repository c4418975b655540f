/*
 * Takes a run's initial values and output files from the parsed settings to the final check.
 * read_inits() fills the radius and the contexts. open_outputs() turns the entries of
 * list_outputs() into writers held in one output_group, fills the per-chain kinds that have no
 * file with null writers, writes the headers and only then lets the group look for results.
 * finish_outputs() commits after a successful run and reports failed files, so it belongs after
 * the method's last write.
 */
#include <velk/cmdline/run_state.hpp>

#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_var_context.hpp>
#include <velk/cmdline/init_writers.hpp>
#include <velk/cmdline/parse_init.hpp>
#include <velk/cmdline/run_files.hpp>
#include <velk/cmdline/write_config.hpp>

namespace cmdvelk {

namespace {

// sample, diagnostic_csv and combined reach the default. A slot type added later is treated as csv
// too unless it gets its own case, and that changes which write first creates the files.
output_kind kind_of(output_files::slot_type slot) {
  switch (slot) {
    case output_files::diagnostic_json:
    case output_files::metric:
      return output_kind::json;
    case output_files::config:
      return output_kind::record;
    default:
      return output_kind::csv;
  }
}

// The writers of the files, held in the group; CSV writers start their
// text lines with "# ".
template <typename Writer, typename... Prefix>
void open_held(file_writers<Writer>& out, output_group& group,
               const output_files& files, unsigned int first_id,
               int sig_figs, const Prefix&... prefix) {
  // The names are kept beside the writers because finish_outputs() needs them to say which file
  // failed.
  const std::vector<std::string> names = init_filestream_writers(
      out.writers, group, kind_of(files.slot), files.count, first_id,
      files.base, files.tag, files.suffix, sig_figs, prefix...);
  out.names.insert(out.names.end(), names.begin(), names.end());
}

// A kind of output the run does not write gets writers without a file.
template <typename Writer>
void open_null(file_writers<Writer>& out, unsigned int count) {
  // Fills only a kind that is still empty, so it has to run after the files are set up.
  // write_headers() depends on it to index one writer per chain.
  if (out.writers.empty()) init_null_writers(out.writers, count);
}

}  // namespace

bool method_is(argument_parser& parser, const char* name) {
  return get_arg(parser, "method", name) != nullptr;
}

// The parser must hold the parsed arguments already, as sig_figs and refresh are copied from it
// here.
run_state::run_state(argument_parser& parser, velk::model::model_base& model,
                     velk::callbacks::logger& logger,
                     velk::callbacks::interrupt& interrupt, unsigned int id,
                     unsigned int num_chains, unsigned int seed)
    : parser(parser),
      model(model),
      logger(logger),
      interrupt(interrupt),
      id(id),
      num_chains(num_chains),
      seed(seed),
      sig_figs(get_arg_val<int>(parser, "output", "sig_figs")),
      refresh(get_arg_val<int>(parser, "output", "refresh")),
      init_writers(num_chains) {}

void run_state::read_inits() {
  // A numeric init gives its radius and an empty file name; a file name leaves the radius at 2.
  // The name is passed on below in both cases.
  const init_setting init
      = parse_init(get_arg_val<std::string>(parser, "init"));
  init_radius = init.radius;
  init_contexts = get_vec_var_context(init.file, num_chains, id);
}

void run_state::open_outputs() {
  // The argument belongs to pathfinder, so it is looked up for that method alone; otherwise the
  // flag stays false.
  if (method_is(parser, "pathfinder"))
    save_single_paths = saves_single_paths(parser, num_chains);

  // The requests that no run could honour were refused before this point.
  for (const output_files& files : list_outputs(parser, num_chains)) {
    switch (files.slot) {
      case output_files::sample:
        open_held(sample, outputs, files, id, sig_figs, std::string("# "));
        break;
      case output_files::diagnostic_csv:
        open_held(diagnostic_csv, outputs, files, id, sig_figs,
                  std::string("# "));
        break;
      case output_files::combined:
        open_held(combined, outputs, files, id, sig_figs, std::string("# "));
        break;
      case output_files::diagnostic_json:
        open_held(diagnostic_json, outputs, files, id, sig_figs);
        break;
      case output_files::metric:
        open_held(metric, outputs, files, id, sig_figs);
        break;
      case output_files::config:
        open_held(config, outputs, files, id, sig_figs);
        break;
    }
  }
  const unsigned int n = num_chains;
  // combined and config get no null writers: an empty vector is how the code below and
  // write_headers() know that the run has no such file.
  open_null(sample, n);
  open_null(diagnostic_csv, n);
  open_null(diagnostic_json, n);
  open_null(metric, n);

  if (!config.writers.empty()) {
    // The record gives back the settings that ran, not sig_figs digits.
    config.writers[0].write_shortest_doubles();
    write_config(config.writers[0], parser, model);
  }
  write_headers();
  // Has to follow the record and the headers. Once results have begun, a comment line in a CSV
  // file counts as a result, so a header written after this call would make the group create its
  // files.
  outputs.begin_results();
}

void run_state::write_headers() {
  for (unsigned int i = 0; i < num_chains; ++i) {
    write_config(sample.writers[i], parser, model);
    write_diagnostic_config(diagnostic_csv.writers[i], parser, model);
  }
  if (!combined.writers.empty())
    write_config(combined.writers[0], parser, model);
}

void run_state::finish_outputs(int code) {
  // Committing first lets the checks below also see failures of the writes made at this point.
  if (code == 0) outputs.commit();
  // One list gathers all six kinds before anything is raised, so a failure in one does not hide
  // those in the others.
  std::vector<std::string> incomplete;
  add_incomplete(sample.writers, sample.names, incomplete);
  add_incomplete(diagnostic_csv.writers, diagnostic_csv.names, incomplete);
  add_incomplete(diagnostic_json.writers, diagnostic_json.names, incomplete);
  add_incomplete(metric.writers, metric.names, incomplete);
  add_incomplete(config.writers, config.names, incomplete);
  add_incomplete(combined.writers, combined.names, incomplete);
  throw_incomplete(incomplete);
}

}  // namespace cmdvelk
