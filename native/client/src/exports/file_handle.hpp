#pragma once
// A POSIX file descriptor owned by one object, and the loops that read and write through it
// until the system has taken everything (interrupted calls are repeated).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace quenlix {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // False when the system reports an error on close (the data may not have reached the disk).
  bool close();

 private:
  int fd_ = -1;
};

// Writes all of `bytes` at the current position. False on any failure, a write that accepts
// no bytes included; some bytes may have been written by then.
bool write_all(int fd, std::span<const std::uint8_t> bytes);
// Reads up to `buffer.size()` bytes; 0 at the end of the file, none on a failure.
std::optional<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer);

}  // namespace quenlix
