#ifndef VELK_CMDLINE_MODEL_ENTRY_HPP
#define VELK_CMDLINE_MODEL_ENTRY_HPP

#include <velk/io/var_context.hpp>
#include <velk/math/profile_info.hpp>
#include <velk/model/model_base.hpp>

#include <ostream>

// What the driver needs of the one compiled model a program links: the
// model's own library defines both.

// Builds the model from the data; it lives until the process ends. Data
// that does not fit the model raises a standard exception.
velk::model::model_base& new_model(velk::io::var_context& data_context,
                                   unsigned int seed, std::ostream* msg_stream);

// The model's profile registry, read after the method has run.
velk::math::profile_map& get_velk_profile_data();

#endif
