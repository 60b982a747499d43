#pragma once
// Saving a finished transfer: export_finish takes the transfer out of Exports and hands it to
// a job on the blocking pool, which asks for a destination in the save dialog and copies the
// part file there. The part file is deleted in every outcome, also when the job never runs.

#include <cstdint>
#include <string>

#include "dispatch.hpp"
#include "exports/exports.hpp"
#include "shell/once_function.hpp"

namespace quenlix {

struct ExportSaveJob {
  ActiveExport export_;
  shell::AppHandle app;
};

// The save step: true (saved), false (the dialog was cancelled), or a sentence. Blocks its
// thread while the dialog is open and while it copies; never call it on the main thread.
CommandResult finish_export_blocking(ExportSaveJob job);

// `reply` is called once, on whichever thread the outcome is known.
void export_finish(const shell::WebviewWindow& window, Exports& exports, const std::string& id,
                   std::uint64_t size, shell::OnceFunction<void(CommandResult)> reply);

}  // namespace quenlix
