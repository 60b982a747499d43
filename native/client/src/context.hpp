#pragma once

#include <memory>

#include "shell/assets.hpp"
#include "shell/context.hpp"

namespace quenlix {

// The built-in launcher files, which live as long as the program.
std::shared_ptr<const shell::AssetTable> builtin_files();

// Builds the configuration context from the built-in data and the table of built-in files.
// Throws when a built-in value does not parse, which cannot happen with the shipped values.
shell::Context build_context(std::shared_ptr<const shell::AssetTable> files);

}  // namespace quenlix
