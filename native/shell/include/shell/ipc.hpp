#pragma once
// What crosses the page bridge: payloads, replies and the responder that answers a call once.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A command's argument: the JSON value the page passed, or raw bytes.
using Payload = std::variant<Json, Bytes>;

// The JSON text of a rejection's message. A message may quote outside text: bytes that are not
// UTF-8 become U+FFFD, so that making a rejection never throws.
std::string rejection_json(const std::string& message);

// Where a reply goes. A backend implements it; `send` may be called from any thread and is
// called exactly once. `ok` false means `json` is the JSON text of the error string.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void send(bool ok, std::string json) = 0;
};

// Answers one call exactly once. Move-only; a responder dropped unanswered rejects the call,
// so every promise in the page settles.
class Responder {
 public:
  Responder(std::unique_ptr<ReplySink> sink, std::string command);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(const Json& value);
  void reject(const std::string& message);
  bool answered() const { return sink_ == nullptr; }
  const std::string& command() const { return command_; }

 private:
  void drop_unanswered();
  std::unique_ptr<ReplySink> sink_;
  std::string command_;
};

}  // namespace shell
