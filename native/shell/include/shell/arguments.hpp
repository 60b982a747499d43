#pragma once
// Reading a command's parameters: JSON arguments by key with exact type rules, and managed
// state by type. Each failure is one line that names the command (and the key).

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace shell {

// A JSON string.
Result<std::string> string_argument(const Invoke& call, std::string_view key);
// A JSON integer from 0 to 2^64-1, written without fraction or exponent.
Result<std::uint64_t> u64_argument(const Invoke& call, std::string_view key);
// A JSON array of integers from 0 to 255, or the binary value that the page reader makes of one.
Result<Bytes> bytes_argument(const Invoke& call, std::string_view key);

std::string missing_state_message(const Invoke& call, std::string_view parameter);

template <class T>
Result<State<T>> state_argument(const Invoke& call, std::string_view parameter) {
  auto state = call.window.app_handle().state<T>();
  if (!state) return make_error(missing_state_message(call, parameter));
  return state;
}

}  // namespace shell
