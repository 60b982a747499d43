#pragma once
// The application's command handler: recognises the program's commands by exact name, reads
// their parameters and answers every call once, with a JSON value or one JSON string.

#include "shell/app.hpp"

namespace quenlix {

// A command body's answer: its success value, or the sentence the page is shown.
using CommandResult = shell::Result<shell::Json>;

bool dispatch_command(shell::Invoke&& call);

}  // namespace quenlix
