/*
 * Turns small in-memory data sets into model input by way of text. A generator fills a data_set,
 * which renders itself in the chosen format; the string is parsed into a var_context, and a model
 * can be built from that. The sizes are stored apart from the nested arrays and written as they
 * stand, so a test can make the two disagree. Files on disk take a separate way in, where the file
 * name decides the reader.
 */
#ifndef TESTS_MODELS_KORVEX_DATA_HPP
#define TESTS_MODELS_KORVEX_DATA_HPP

// Data sets for the korvex model, written out as JSON or R-dump text and
// read back through the real readers, so every test can run on both.

#include <models/korvex/korvex_model.hpp>
#include <velk/io/dump.hpp>
#include <velk/io/var_context.hpp>
#include <velk/json/json_data.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace korvex_test {

enum class format { json, rdump };

inline const char* format_name(format f) {
  return f == format::json ? "json" : "rdump";
}

template <typename T>
using array3 = std::vector<std::vector<std::vector<T>>>;

// The sizes start at 1 but the arrays start empty, so a data set built by hand needs its arrays
// filled to match.
struct data_set {
  int nC = 1;
  int nS = 1;
  int nT = 1;
  array3<int> choice;     // [c][s][t]
  array3<double> reward;  // [c][s][t]

  // Writes every value with 17 significant digits so that it reads back
  // exactly; NaN and infinities in each format's spelling.
  static std::string number(double x, format f) {
    // JSON has no literal for NaN or the infinities, so there they go out as quoted strings.
    if (std::isnan(x)) return f == format::json ? "\"NaN\"" : "NaN";
    if (std::isinf(x))
      return x > 0 ? (f == format::json ? "\"Inf\"" : "Inf")
                   : (f == format::json ? "\"-Inf\"" : "-Inf");
    std::ostringstream s;
    s.precision(17);
    // Whole numbers come out without a decimal point, so the int array, converted to double on the
    // way in, is still written as integers: 3 stays 3, while 0.1 becomes 0.10000000000000001.
    s << x;
    return s.str();
  }

  template <typename T>
  static std::string json_array(const array3<T>& x) {
    // Nests in index order and follows each vector's own length, so uneven arrays are written as
    // they are. One condition with two subjects of two trials gives [[[1, 2], [3, 4]]].
    std::string out = "[";
    for (std::size_t c = 0; c < x.size(); ++c) {
      out += c ? ", [" : "[";
      for (std::size_t s = 0; s < x[c].size(); ++s) {
        out += s ? ", [" : "[";
        for (std::size_t t = 0; t < x[c][s].size(); ++t)
          out += (t ? ", " : "") + number(x[c][s][t], format::json);
        out += "]";
      }
      out += "]";
    }
    return out + "]";
  }

  // Column-major, as R stores arrays: first index fastest.
  template <typename T>
  static std::string rdump_array(const array3<T>& x) {
    // The shape is taken from the first element at each level, so the array must be rectangular:
    // the loops below index every vector up to these lengths. An empty level gives 0 without being
    // indexed.
    const std::size_t a = x.size();
    const std::size_t b = a ? x[0].size() : 0;
    const std::size_t c = b ? x[0][0].size() : 0;
    std::string out = "structure(c(";
    bool first = true;
    // The condition index runs fastest and the trial index slowest. For [[[1, 2], [3, 4]]] this
    // writes c(1, 3, 2, 4) with .Dim = c(1, 2, 2).
    for (std::size_t k = 0; k < c; ++k)
      for (std::size_t j = 0; j < b; ++j)
        for (std::size_t i = 0; i < a; ++i) {
          out += (first ? "" : ", ") + number(x[i][j][k], format::rdump);
          first = false;
        }
    return out + "), .Dim = c(" + std::to_string(a) + ", " + std::to_string(b) +
           ", " + std::to_string(c) + "))";
  }

  // The document text; `drop` names a variable to leave out.
  std::string text(format f, const std::string& drop = "") const {
    std::vector<std::pair<std::string, std::string>> vars;
    vars.emplace_back("nSubjects", std::to_string(nS));
    vars.emplace_back("nTrials", std::to_string(nT));
    vars.emplace_back("nConditions", std::to_string(nC));
    vars.emplace_back(
        "choice", f == format::json ? json_array(choice) : rdump_array(choice));
    vars.emplace_back(
        "reward", f == format::json ? json_array(reward) : rdump_array(reward));
    std::string out = f == format::json ? "{\n" : "";
    bool first = true;
    for (const auto& v : vars) {
      if (v.first == drop) continue;
      if (f == format::json)
        out += std::string(first ? "" : ",\n") + "  \"" + v.first +
               "\": " + v.second;
      else
        out += v.first + " <- " + v.second + "\n";
      // Cleared only after a variable has been written, so dropping the first one does not leave a
      // leading comma in the JSON.
      first = false;
    }
    return out + (f == format::json ? "\n}\n" : "");
  }
};

// nC x nS x nT with every choice `ch` and every reward `r`.
inline data_set constant_data(int nC, int nS, int nT, int ch, double r) {
  data_set d;
  d.nC = nC;
  d.nS = nS;
  d.nT = nT;
  d.choice = array3<int>(
      nC, std::vector<std::vector<int>>(nS, std::vector<int>(nT, ch)));
  d.reward = array3<double>(
      nC, std::vector<std::vector<double>>(nS, std::vector<double>(nT, r)));
  return d;
}

// Choices uniform on 0..4 (0 about one trial in ten), rewards on 0..120
// with a fractional part.
inline data_set random_data(int nC, int nS, int nT, unsigned seed) {
  // A seed repeats its data with the same standard library; the distributions' algorithms are left
  // to the implementation, so values can differ between libraries.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> arm(1, 4);
  std::uniform_real_distribution<double> unif(0.0, 1.0);
  data_set d = constant_data(nC, nS, nT, 1, 0.0);
  for (int c = 0; c < nC; ++c)
    for (int s = 0; s < nS; ++s)
      for (int t = 0; t < nT; ++t) {
        // arm is drawn only when the choice is not 0, so the number of draws per trial varies.
        // Changing the order of draws changes all later values of a seed.
        d.choice[c][s][t] = unif(rng) < 0.1 ? 0 : arm(rng);
        // Rounds to tenths: a draw of 0.5 gives 600 / 10 = 60, and the largest value is 120.
        d.reward[c][s][t] = std::round(unif(rng) * 1200.0) / 10.0;
      }
  return d;
}

inline std::unique_ptr<velk::io::var_context> read_text(const std::string& text,
                                                        format f) {
  // The stream ends with this function, so a reader has to take everything it needs from it while
  // it is constructed.
  std::istringstream in(text);
  if (f == format::json) return std::make_unique<velk::json::json_data>(in);
  return std::make_unique<velk::io::dump>(in);
}

inline std::unique_ptr<velk::io::var_context> context_of(const data_set& d,
                                                         format f) {
  return read_text(d.text(f), f);
}

inline std::unique_ptr<velk::io::var_context> read_file(
    const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  // The length test keeps the subtraction from wrapping round on short paths. Any name without the
  // lower-case suffix is read as an R dump.
  if (path.size() > 5 && path.substr(path.size() - 5) == ".json")
    return std::make_unique<velk::json::json_data>(in);
  return std::make_unique<velk::io::dump>(in);
}

inline std::string example_path(const std::string& file) {
  // KORVEX_SOURCE_DIR must be defined as a string literal when compiling.
  return std::string(KORVEX_SOURCE_DIR) + "/examples/" + file;
}

inline korvex_model_namespace::korvex_model make_model(const data_set& d,
                                                       format f) {
  // The context is destroyed on return, so the model must not depend on it after construction.
  auto context = context_of(d, f);
  return korvex_model_namespace::korvex_model(*context);
}

}  // namespace korvex_test

#endif
