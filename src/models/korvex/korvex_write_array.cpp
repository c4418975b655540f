// The two instances of the constrained output: on std::vector and on Eigen
// vectors.

#include <models/korvex/korvex_write_array_impl.hpp>

#include <boost/random/mixmax.hpp>

namespace korvex_model_namespace {

// The template's body is compiled here for these argument types. Code that sees only the member's
// declaration links against these instances, so another generator or vector type needs its own
// instantiation.
template void korvex_model::write_array_impl(boost::random::mixmax&,
                                             std::vector<double>&,
                                             std::vector<int>&,
                                             std::vector<double>&, bool, bool,
                                             std::ostream*) const;
// The parameters and the output row are both Eigen vectors here, while the integer parameters stay
// in a std::vector.
template void korvex_model::write_array_impl(boost::random::mixmax&,
                                             Eigen::VectorXd&,
                                             std::vector<int>&,
                                             Eigen::VectorXd&, bool, bool,
                                             std::ostream*) const;

}  // namespace korvex_model_namespace
