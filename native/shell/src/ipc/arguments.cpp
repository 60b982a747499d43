/*
 * Reads typed arguments out of a command call's JSON object payload. Each mismatch becomes a
 * message of the form: invalid argument "key" for command C: reason. lookup finds the key, and
 * each reader checks the value's kind before converting, so get<> is only called on a fitting
 * value. describe names the kind of a wrong value.
 */
#include "shell/arguments.hpp"

#include <limits>

namespace shell {

namespace {

std::string invalid(const Invoke& call, std::string_view key, const std::string& reason) {
  return "invalid argument \"" + std::string(key) + "\" for command " + call.command + ": " + reason;
}

// Names a value's JSON kind for failure messages. Binary values count as arrays, so the message is
// the same whichever reader built the payload.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
    case Json::value_t::binary:
      return "an array";  // how a page's array of bytes is read
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
      // The value is stored signed, so only its sign tells a negative integer from an ordinary
      // one.
      return value.get<std::int64_t>() < 0 ? "a negative integer" : "an integer";
    case Json::value_t::number_unsigned:
      return "an integer";
    // The parser also gives this kind to integers too large for 64 bits, as 18446744073709551616
    // shows in the tests.
    case Json::value_t::number_float:
      return "a number with a fraction or an exponent";
    default:
      return "a value of another kind";
  }
}

// The value under `key`, or the failure that explains why there is none.
Result<const Json*> lookup(const Invoke& call, std::string_view key) {
  const auto* json = std::get_if<Json>(&call.payload);
  if (!json) return make_error(invalid(call, key, "the call carries raw bytes, not a JSON object"));
  // A payload that is not an object gives the same message as a missing key.
  if (!json->is_object()) return make_error(invalid(call, key, "the command needs the key"));
  auto found = json->find(key);
  if (found == json->end()) return make_error(invalid(call, key, "the command needs the key"));
  // Points into call.payload, so it is valid only while the call lives.
  return &*found;
}

bool is_unsigned_integer(const Json& value) {
  // The parser may keep a non-negative number, such as -0, as a signed integer, so both
  // representations are accepted.
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

}  // namespace

Result<std::string> string_argument(const Invoke& call, std::string_view key) {
  auto value = lookup(call, key);
  if (!value) return value.error();
  if (!(*value)->is_string())
    return make_error(invalid(call, key, "expected a string, found " + describe(**value)));
  return (*value)->get<std::string>();
}

Result<std::uint64_t> u64_argument(const Invoke& call, std::string_view key) {
  auto value = lookup(call, key);
  if (!value) return value.error();
  if (!is_unsigned_integer(**value)) {
    return make_error(invalid(call, key, "expected an unsigned 64-bit integer, found " + describe(**value)));
  }
  return (*value)->get<std::uint64_t>();
}

Result<Bytes> bytes_argument(const Invoke& call, std::string_view key) {
  auto value = lookup(call, key);
  if (!value) return value.error();
  // A binary value already holds bytes and is copied whole.
  if ((*value)->is_binary()) return Bytes((*value)->get_binary());
  if (!(*value)->is_array())
    return make_error(invalid(call, key, "expected an array of bytes, found " + describe(**value)));
  Bytes bytes;
  bytes.reserve((*value)->size());
  for (const auto& element : **value) {
    if (!is_unsigned_integer(element) ||
        element.get<std::uint64_t>() > std::numeric_limits<std::uint8_t>::max()) {
      return make_error(
          invalid(call, key,
                  "expected an array of bytes, found an element that is " +
                      (is_unsigned_integer(element) ? std::string("above 255") : describe(element))));
    }
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return bytes;
}

// For command c and parameter "state", the message is: command c needs the managed state "state",
// which is not registered.
std::string missing_state_message(const Invoke& call, std::string_view parameter) {
  return "command " + call.command + " needs the managed state \"" + std::string(parameter) +
         "\", which is not registered";
}

}  // namespace shell
