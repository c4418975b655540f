#include <velk/cmdline/run_state.hpp>

#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/file_streams.hpp>
#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_var_context.hpp>
#include <velk/cmdline/init_writers.hpp>
#include <velk/cmdline/parse_init.hpp>
#include <velk/cmdline/write_config.hpp>
#include <velk/cmdline/write_velk.hpp>

namespace cmdvelk {

namespace {

// The writers of `count` files formed from the base name, tag and suffix;
// CSV writers start their text lines with "# ".
void open_files(file_writers<csv_file_writer>& out, unsigned int count,
                unsigned int first_id, const std::string& base,
                const std::string& tag, const std::string& suffix,
                int sig_figs) {
  out.names = init_filestream_writers(out.writers, count, first_id, base, tag,
                                      suffix, sig_figs, std::string("# "));
}

void open_files(file_writers<json_file_writer>& out, unsigned int count,
                unsigned int first_id, const std::string& base,
                const std::string& tag, const std::string& suffix,
                int sig_figs) {
  out.names = init_filestream_writers(out.writers, count, first_id, base, tag,
                                      suffix, sig_figs);
}

template <typename Writer>
void open_null(file_writers<Writer>& out, unsigned int count) {
  init_null_writers(out.writers, count);
}

}  // namespace

bool method_is(argument_parser& parser, const char* name) {
  return get_arg(parser, "method", name) != nullptr;
}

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
      output_file(get_arg_val<std::string>(parser, "output", "file")),
      diagnostic_file(
          get_arg_val<std::string>(parser, "output", "diagnostic_file")),
      init_writers(num_chains) {}

void run_state::read_inits() {
  const init_setting init
      = parse_init(get_arg_val<std::string>(parser, "init"));
  init_radius = init.radius;
  init_contexts = get_vec_var_context(init.file, num_chains, id);
}

void run_state::open_pathfinder_outputs() {
  save_single_paths = get_arg_val<bool>(parser, "method", "pathfinder",
                                        "save_single_paths");
  if (save_single_paths && diagnostic_file.empty())
    diagnostic_file = output_file;
  const unsigned int n = num_chains;
  if (n == 1) {
    open_files(sample, n, id, output_file, "", ".csv", sig_figs);
    if (!diagnostic_file.empty()) {
      open_files(diagnostic_json, n, id, diagnostic_file, "", ".json",
                 sig_figs);
      save_single_paths = true;
    } else {
      open_null(diagnostic_json, n);
    }
  } else if (!save_single_paths && diagnostic_file.empty()) {
    open_null(sample, n);
    open_null(diagnostic_json, n);
  } else {
    open_files(sample, n, id, output_file, "_path", ".csv", sig_figs);
    open_files(diagnostic_json, n, id, diagnostic_file, "_path", ".json",
               sig_figs);
  }
  open_null(diagnostic_csv, n);
}

void run_state::open_outputs() {
  const unsigned int n = num_chains;
  if (method_is(parser, "pathfinder")) {
    open_pathfinder_outputs();
  } else {
    open_files(sample, n, id, output_file, "", ".csv", sig_figs);
    if (diagnostic_file.empty()) {
      open_null(diagnostic_csv, n);
      open_null(diagnostic_json, n);
    } else if (method_is(parser, "laplace")) {
      open_files(diagnostic_json, n, id, diagnostic_file, "", ".json",
                 sig_figs);
      open_null(diagnostic_csv, n);
    } else {
      open_files(diagnostic_csv, n, id, diagnostic_file, "", ".csv", sig_figs);
      open_null(diagnostic_json, n);
    }
  }

  // The requests that no run could honour were refused before this point.
  if (method_is(parser, "sample")
      && get_arg_val<bool>(parser, "method", "sample", "adapt", "save_metric")
      && get_arg_val<bool>(parser, "method", "sample", "adapt", "engaged"))
    open_files(metric, n, id, output_file, "_metric", ".json", sig_figs);
  else
    open_null(metric, n);

  if (get_arg_val<bool>(parser, "output", "save_cmdvelk_config"))
    write_config_file();
  write_headers();
}

void run_state::write_config_file() {
  const std::string name
      = file::get_basename_suffix(output_file).first + "_config.json";
  json_file_writer config(file::safe_create(name, sig_figs));
  // The record gives back the settings that ran, not sig_figs digits.
  config.write_shortest_doubles();
  write_config(config, parser, model);
  check_written(config, name);
}

void run_state::write_headers() {
  for (unsigned int i = 0; i < num_chains; ++i) {
    write_config(sample.writers[i], parser, model);
    csv_file_writer& diagnostic = diagnostic_csv.writers[i];
    write_velk(diagnostic);
    write_model(diagnostic, model.model_name());
    parser.print(diagnostic);
  }
}

void run_state::check_outputs() const {
  check_written(sample.writers, sample.names);
  check_written(diagnostic_csv.writers, diagnostic_csv.names);
  check_written(diagnostic_json.writers, diagnostic_json.names);
  check_written(metric.writers, metric.names);
  check_written(extra.writers, extra.names);
}

}  // namespace cmdvelk
