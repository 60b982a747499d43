/*
 * ActiveExport ties a part file's lifetime to one object: its destructor closes the file and
 * unlinks the path. A move empties the source's path, so exactly one object unlinks. Exports keeps
 * its guarded slot on the heap, so the slot's address stays the same while Exports itself is
 * moved.
 */
#include "exports/exports.hpp"

#include <unistd.h>

namespace quenlix {

ActiveExport::ActiveExport(FileHandle file, std::string id, std::string name, std::filesystem::path part_path)
    : file(std::move(file)), id(std::move(id)), name(std::move(name)), part_path(std::move(part_path)) {}

ActiveExport::ActiveExport(ActiveExport&& other) noexcept
    : file(std::move(other.file)),
      id(std::move(other.id)),
      name(std::move(other.name)),
      part_path(std::exchange(other.part_path, {})),
      written(other.written) {}

ActiveExport::~ActiveExport() {
  file.close();
  if (!part_path.empty()) ::unlink(part_path.c_str());
}

Exports::Exports() : slot_(std::make_unique<Slot>()) {}
Exports::Exports(Exports&&) noexcept = default;
Exports::~Exports() = default;

std::optional<Exports::Lock> Exports::lock() {
  auto held = slot_->lock();
  // A poisoned mutex yields no lock at all.
  if (!held) return std::nullopt;
  return Lock(std::move(*held));
}

}  // namespace quenlix
