#include <velk/cmdline/run_state.hpp>

#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_var_context.hpp>
#include <velk/cmdline/init_writers.hpp>
#include <velk/cmdline/parse_init.hpp>
#include <velk/cmdline/run_files.hpp>
#include <velk/cmdline/write_config.hpp>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace cmdvelk {

namespace {

// The one table of the run's output slots: each slot of list_outputs, the
// writers that hold its files, what the files hold, and whether the
// services take a writer per chain (then one without a file for each
// chain when the run writes none).
template <typename Visit>
void for_each_slot(run_state& s, Visit&& visit) {
  visit(output_files::sample, s.sample, output_kind::csv, true);
  visit(output_files::diagnostic_csv, s.diagnostic_csv, output_kind::csv,
        true);
  visit(output_files::diagnostic_json, s.diagnostic_json, output_kind::json,
        true);
  visit(output_files::metric, s.metric, output_kind::json, true);
  visit(output_files::config, s.config, output_kind::record, false);
  visit(output_files::combined, s.combined, output_kind::csv, false);
}

// The writers of the files, held in the group; CSV writers start their
// text lines with "# ".
template <typename Writer>
void open_held(std::vector<Writer>& writers, output_group& group,
               const output_files& files, output_kind kind,
               unsigned int first_id, int sig_figs) {
  if constexpr (std::is_same<Writer, csv_file_writer>::value)
    init_filestream_writers(writers, group, kind, files.count, first_id,
                            files.base, files.tag, files.suffix, sig_figs,
                            std::string("# "));
  else
    init_filestream_writers(writers, group, kind, files.count, first_id,
                            files.base, files.tag, files.suffix, sig_figs);
}

void throw_failures(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string msg;
  for (const std::string& line : lines) {
    if (!msg.empty()) msg += '\n';
    msg += line;
  }
  throw std::invalid_argument(msg);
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
  if (method_is(parser, "pathfinder"))
    save_single_paths = saves_single_paths(parser, num_chains);

  // The requests that no run could honour were refused before this point.
  const std::vector<output_files> files = list_outputs(parser, num_chains);
  for_each_slot(*this, [&](output_files::slot_type slot, auto& writers,
                           output_kind kind, bool per_chain) {
    for (const output_files& f : files)
      if (f.slot == slot) open_held(writers, outputs, f, kind, id, sig_figs);
    if (per_chain && writers.empty()) init_null_writers(writers, num_chains);
  });

  if (!config.empty()) {
    // The record gives back the settings that ran, not sig_figs digits.
    config[0].write_shortest_doubles();
    write_config(config[0], parser, model);
  }
  write_headers();
}

void run_state::write_headers() {
  for (unsigned int i = 0; i < num_chains; ++i) {
    write_config(sample[i], parser, model);
    write_diagnostic_config(diagnostic_csv[i], parser, model);
  }
  if (!combined.empty()) write_config(combined[0], parser, model);
}

void run_state::finish_outputs(int code) {
  if (code == 0) outputs.commit();
  throw_failures(outputs.close());
}

}  // namespace cmdvelk
