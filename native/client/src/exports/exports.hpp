#pragma once
// The file transfer's managed state: at most one open transfer, behind a mutex that stays
// poisoned once a holder has ended by an exception.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "exports/file_handle.hpp"
#include "shell/guarded.hpp"

namespace quenlix {

// The one open transfer. It owns its part file: destroying it closes the file and deletes the
// part (errors ignored). A moved-from transfer owns nothing.
class ActiveExport {
 public:
  ActiveExport(FileHandle file, std::string id, std::string name, std::filesystem::path part_path);
  ActiveExport(ActiveExport&& other) noexcept;
  ActiveExport& operator=(ActiveExport&&) = delete;
  ~ActiveExport();

  FileHandle file;
  std::string id;
  std::string name;
  std::filesystem::path part_path;
  std::uint64_t written = 0;
};

class Exports {
  using Slot = shell::Guarded<std::optional<ActiveExport>>;

 public:
  // Access to the slot while the mutex is held. A holder that ends by an exception poisons it.
  class Lock {
   public:
    std::optional<ActiveExport>& active() { return *held_; }

   private:
    friend class Exports;
    explicit Lock(Slot::Lock held) : held_(std::move(held)) {}
    Slot::Lock held_;
  };

  // The slot sits apart, so that the state can move into the application's registry.
  Exports();
  Exports(Exports&&) noexcept;
  ~Exports();

  // The held lock, or none when the mutex is poisoned (it is released again at once).
  std::optional<Lock> lock();

 private:
  std::unique_ptr<Slot> slot_;
};

}  // namespace quenlix
