// The ADVI object over the mean-field family.
#include <velk/model/model_base.hpp>
#include <velk/variational/adapt_eta_impl.hpp>
#include <velk/variational/advi_impl.hpp>
#include <velk/variational/families/normal_meanfield.hpp>
#include <velk/variational/stochastic_gradient_ascent_impl.hpp>

#include <boost/random/mixmax.hpp>

// Explicit instantiation generates the members for this combination here, so the headers that
// define them must be included above.
template class velk::variational::advi<velk::model::model_base,
                                       velk::variational::normal_meanfield,
                                       boost::random::mixmax>;
