/*
 * Takes file names apart and builds numbered ones, working on the text alone. get_basename_suffix
 * rests on get_suffix, which narrows the name to its last component and lets find_dot_suffix look
 * for the dot there. make_filenames uses that split, while make_input_filenames gets stem and
 * suffix already separated. Both hand a lambda to make_names, which calls it once per index and
 * turns a lack of memory into an allocation_error. No state is kept between calls.
 */
#include <velk/cmdline/file_names.hpp>

#include <velk/math/err/allocation_error.hpp>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

namespace cmdvelk {
namespace file {

namespace {

bool blocks_suffix(char c) { return c == '\0' || c == '.' || c == '/'; }

// Whether one name, just exhausted, ends the other at a path boundary: the
// other is exhausted too, or its next character to the left is a '/'.
bool at_boundary(const std::string& other, long index) {
  return index < 0 || other[static_cast<std::size_t>(index)] == '/';
}

// The names of `count` files, name i made by name_of(i). A count beyond
// what memory holds (num_chains=2147483647 asks for some 70 GB of names)
// raises allocation_error naming the count and the first and last name.
template <typename NameOf>
std::vector<std::string> make_names(unsigned int count, NameOf name_of) {
  std::vector<std::string> names;
  try {
    names.reserve(count);
    for (unsigned int i = 0; i < count; ++i) names.push_back(name_of(i));
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector gives back the memory of the names made so far, which clear()
    // would keep; the message below needs memory of its own.
    std::vector<std::string>().swap(names);
    std::stringstream msg;
    // The count is at least 1 here, since zero names ask for no memory, so count - 1 does not
    // wrap.
    msg << "Not enough memory for the names of " << count << " files, "
        << name_of(0) << " to " << name_of(count - 1) << ".";
    throw velk::math::allocation_error(msg.str());
  }
  return names;
}

}  // namespace

bool valid_dot_suffix(char before, char c, char after) {
  return c == '.' && !blocks_suffix(before) && !blocks_suffix(after);
}

std::size_t find_dot_suffix(const std::string& name) {
  const std::size_t n = name.size();
  if (n < 2) return std::string::npos;
  // Walks left from the end and stops at index 1, so that name[i - 1] exists; the test i < n - 1
  // does the same for name[i + 1]. In a.b.csv the dot at index 3 has the neighbours b and c, so 3
  // is returned and the dot at 1 is not reached.
  for (std::size_t i = n - 1; i >= 1; --i) {
    if (name[i] == '/') return std::string::npos;
    if (i < n - 1 && valid_dot_suffix(name[i - 1], name[i], name[i + 1]))
      return i;
  }
  return std::string::npos;
}

std::string get_suffix(const std::string& name) {
  if (name.empty()) return "";
  const std::size_t slash = name.rfind('/');
  // The component keeps its leading '/': out/.csv becomes /.csv, whose dot touches the slash and
  // so starts no suffix.
  const std::string component
      = slash == std::string::npos ? name : name.substr(slash);
  const std::size_t dot = find_dot_suffix(component);
  return dot == std::string::npos ? "" : component.substr(dot);
}

std::pair<std::string, std::string> get_basename_suffix(
    const std::string& name) {
  if (name.empty()) return {"", ""};
  std::string suffix = get_suffix(name);
  // A suffix that was found has its dot and at least one more character, so a shorter one means
  // there is none and the whole name is the stem.
  if (suffix.size() < 2) return {name, ""};
  return {name.substr(0, name.size() - suffix.size()), std::move(suffix)};
}

bool check_approx_same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // Signed, because an index below zero is how the loop learns that a name is used up.
  long i = static_cast<long>(a.size()) - 1;
  long j = static_cast<long>(b.size()) - 1;
  // Passes over a "./" segment: from its '/' two steps left, else one.
  auto step = [](const std::string& name, long k) {
    return (name[static_cast<std::size_t>(k)] == '/' && k > 0
            && name[static_cast<std::size_t>(k - 1)] == '.')
               ? k - 2
               : k - 1;
  };
  // Compares from the right; both indices are valid at the top, as the names are not empty and a
  // negative index returns below. For out.csv and results/out.csv the first is used up while the
  // second stands at its '/', which at_boundary accepts.
  while (true) {
    if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(j)])
      return false;
    i = step(a, i);
    j = step(b, j);
    if (i < 0) return at_boundary(b, j);
    if (j < 0) return at_boundary(a, i);
  }
}

void validate_output_filename(const std::string& name) {
  const std::size_t n = name.size();
  // The length tests come before the indexing, so an empty name is accepted without reading a
  // character.
  const bool ill_formed
      = n > 0
        && (name[n - 1] == '/'
            || (n >= 2 && name[n - 1] == '.'
                && (name[n - 2] == '.' || name[n - 2] == '/')));
  if (ill_formed) {
    std::stringstream msg;
    msg << "Ill-formed output filename " << name << std::endl;
    throw std::invalid_argument(msg.str());
  }
}

std::vector<std::string> make_filenames(const std::string& base,
                                        const std::string& tag,
                                        const std::string& suffix,
                                        unsigned int count,
                                        unsigned int first_id) {
  const auto stem_suffix = get_basename_suffix(base);
  const std::string& own_suffix = stem_suffix.second;
  // Binds to one of two strings that outlive the make_names call, so the lambda can hold it by
  // reference. Base out.txt, tag _x, suffix .csv, count 2 and first_id 3 give out_x_3.txt and
  // out_x_4.txt; with suffix .json they end in .json.
  const std::string& used_suffix
      = (suffix == ".csv" && !own_suffix.empty()) ? own_suffix : suffix;
  return make_names(count, [&](unsigned int i) {
    std::string name = stem_suffix.first + tag;
    if (count > 1) name += "_" + std::to_string(first_id + i);
    return name + used_suffix;
  });
}

std::vector<std::string> make_input_filenames(const std::string& stem,
                                              const std::string& suffix,
                                              unsigned int count,
                                              unsigned int first_id) {
  return make_names(count, [&](unsigned int i) {
    if (count == 1) return stem + suffix;
    return stem + "_" + std::to_string(first_id + i) + suffix;
  });
}

}  // namespace file
}  // namespace cmdvelk
