#pragma once

#include <memory>

#include "shell/assets.hpp"
#include "shell/context.hpp"

namespace quenlix {

// Builds the configuration context from the built-in data and the table of built-in files.
// Throws when a built-in value does not parse, which cannot happen with the shipped values.
shell::Context build_context(std::shared_ptr<const shell::AssetTable> files);

}  // namespace quenlix
