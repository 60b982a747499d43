#pragma once
// The file transfer's managed state: at most one open transfer, behind a mutex that stays
// poisoned once a holder has ended by an exception.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "exports/file_handle.hpp"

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
  struct Slot {
    std::mutex mutex;
    bool poisoned = false;
    std::optional<ActiveExport> active;
  };

 public:
  // Access to the slot while the mutex is held. A holder that ends by an exception poisons it.
  class Lock {
   public:
    explicit Lock(Slot& slot) : slot_(&slot), guard_(slot.mutex) {}
    Lock(Lock&&) noexcept = default;
    Lock& operator=(Lock&&) = delete;
    ~Lock();
    std::optional<ActiveExport>& active() { return slot_->active; }

   private:
    friend class Exports;
    Slot* slot_;
    std::unique_lock<std::mutex> guard_;
    int exceptions_ = std::uncaught_exceptions();
  };

  Exports();
  Exports(Exports&&) noexcept;
  ~Exports();

  // The held lock, or none when the mutex is poisoned (it is released again at once).
  std::optional<Lock> lock();

 private:
  std::unique_ptr<Slot> slot_;
};

}  // namespace quenlix
