#ifndef KORVEX_MODEL_NEW_MODEL_HPP
#define KORVEX_MODEL_NEW_MODEL_HPP

#include <velk/io/var_context.hpp>
#include <velk/math/profile_info.hpp>
#include <velk/model/model_base.hpp>

#include <ostream>

namespace korvex_model_namespace {
// Profile records of the model's profiled sections; this model declares
// none, so the registry stays empty.
extern velk::math::profile_map profiles__;
}  // namespace korvex_model_namespace

// Builds the model from a data set. The model is never deleted: it lives
// until the process ends. A failing data check leaves as the located
// exception of the constructor, and no model is made.
velk::model::model_base& new_model(velk::io::var_context& data_context,
                                   unsigned int seed, std::ostream* msg_stream);

// The registry the driver reads after the method has run.
velk::math::profile_map& get_velk_profile_data();

#endif
