#ifndef VELK_CMDLINE_FILE_NAMES_HPP
#define VELK_CMDLINE_FILE_NAMES_HPP

#include <string>
#include <utility>
#include <vector>

// Names of a run's files as text: suffixes, stems and per-chain names.
// '/' is the only directory separator and '.' the only suffix separator;
// nothing here touches the file system.
namespace cmdvelk {
namespace file {

// Whether `c`, between `before` and `after`, can start a suffix: a '.'
// with neither neighbour a NUL, a '.' or a '/'.
bool valid_dot_suffix(char before, char c, char after);

// Position of the suffix dot: the last dot of the last path component that
// neither starts nor ends the name nor touches another dot or a '/';
// std::string::npos when there is none.
std::size_t find_dot_suffix(const std::string& name);

// The suffix with its dot (".csv"), or empty.
std::string get_suffix(const std::string& name);

// (stem, suffix): out.csv gives (out, .csv), out gives (out, "").
std::pair<std::string, std::string> get_basename_suffix(
    const std::string& name);

// Whether one name ends with the other at a path boundary, passing over
// "./" segments: out.csv and ./out.csv or results/out.csv are similar;
// put.csv and out.csv are not. An empty name is similar to nothing.
bool check_approx_same_file(const std::string& a, const std::string& b);

// Raises std::invalid_argument "Ill-formed output filename <name>\n" for a
// name that ends with '/', "/." or "..". The empty name is accepted.
void validate_output_filename(const std::string& name);

// The names of `count` output files formed from `base`: its stem, the tag,
// "_<id>" when there are several files (ids from first_id, wrapping in 32
// bits), then the suffix. For CSV output a suffix of the user's own wins:
// out.txt gives out_1.txt; JSON files always end in the requested suffix.
std::vector<std::string> make_filenames(const std::string& base,
                                        const std::string& tag,
                                        const std::string& suffix,
                                        unsigned int count,
                                        unsigned int first_id);

// The names of `count` per-chain input files: for one chain the name as
// given (stem + suffix, unchanged); for several, stem + "_<id>" + suffix.
// Only the final suffix is ever cut, so run.1.csv stays run.1.csv and
// gives run.1_1.csv, run.1_2.csv for two chains.
std::vector<std::string> make_input_filenames(const std::string& stem,
                                              const std::string& suffix,
                                              unsigned int count,
                                              unsigned int first_id);

}  // namespace file
}  // namespace cmdvelk

#endif
