/*
 * Implements moves, closing and the EINTR-retrying read and write loops. Move assignment closes
 * the handle's own descriptor before taking the other's, which is left at -1, so no descriptor is
 * closed twice or leaked.
 */
#include "exports/file_handle.hpp"

#include <unistd.h>

#include <cerrno>

namespace quenlix {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileHandle::close() {
  if (fd_ < 0) return true;
  // Linux releases the descriptor even when close reports EINTR: never retry it.
  return ::close(std::exchange(fd_, -1)) == 0;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // A write that accepts zero bytes would otherwise loop forever. When a 10-byte write takes 4,
    // the next pass writes the remaining 6.
    if (wrote <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::optional<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // Only a failure is reported as none; 0 bytes means the end of the file.
    if (got < 0) return std::nullopt;
    return static_cast<std::size_t>(got);
  }
}

}  // namespace quenlix
