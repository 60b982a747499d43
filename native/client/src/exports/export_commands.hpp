#pragma once
// The file transfer's synchronous commands and the page-load hook that discards an unfinished
// transfer of window main. Each command answers a JSON value or one sentence.

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch.hpp"
#include "exports/exports.hpp"

namespace quenlix {

inline constexpr std::size_t kMaxChunkBytes = 65536;

// None when the calling page is on the workspace origin over https; else the sentence.
std::optional<std::string> require_workspace_window(const shell::WebviewWindow& window);

// The transfer id: the decimal nanoseconds since the Unix epoch, computed in 128 bits.
std::string transfer_id(std::uint64_t seconds, std::uint32_t nanoseconds);

CommandResult export_begin(const shell::WebviewWindow& window, Exports& exports, const std::string& name);
CommandResult export_chunk(const shell::WebviewWindow& window, Exports& exports, const std::string& id,
                           std::uint64_t offset, const shell::Bytes& bytes);
CommandResult export_cancel(const shell::WebviewWindow& window, Exports& exports, const std::string& id);

// Destroys the held transfer, if any; leaves everything alone when the lock is poisoned.
void clear_active_export(Exports& exports);

// The page-load hook of window main: a load that starts there discards the transfer.
void handle_page_load(const shell::WebviewWindow& window, shell::PageLoad event);

}  // namespace quenlix
