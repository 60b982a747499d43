// libFuzzer target: one call through the command channel of an application on the headless
// backend, with every argument reader. The first byte picks the calling page, whether a frame
// origin comes along and whether the payload is raw bytes; then come the command name, a NUL and
// the payload (JSON text, or bytes). Properties: a handler runs only for a granted command from
// a local page's own frame; every call settles exactly once with JSON text; each argument
// reader accepts exactly the values of its type and range, and hands them over unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "shell/acl.hpp"
#include "shell/app.hpp"
#include "shell/arguments.hpp"
#include "shell/assets.hpp"
#include "shell/headless_backend.hpp"

namespace {

using namespace shell;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "command_channel_fuzz: %s\n  %s\n", what, detail.c_str());
  std::abort();
}

const Json* member(const Payload& payload, const char* key) {
  const auto* json = std::get_if<Json>(&payload);
  if (!json || !json->is_object()) return nullptr;
  auto found = json->find(key);
  return found == json->end() ? nullptr : &*found;
}

bool is_u64(const Json& v) {
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

void check_message(const Invoke& call, const Error& error, const char* key) {
  const auto& text = error.message;
  if (text.find('\n') != std::string::npos || text.find(call.command) == std::string::npos ||
      text.find(key) == std::string::npos) {
    fail("an argument error is not one line naming the command and the key", text);
  }
}

// Runs every reader on the call and holds each result against the payload itself.
void read_arguments(const Invoke& call) {
  const auto* s = member(call.payload, "s");
  const auto text = string_argument(call, "s");
  if (text.ok() != (s && s->is_string()))
    fail("string_argument accepts the wrong values", s ? s->dump() : "none");
  if (text && *text != s->get<std::string>()) fail("string_argument changed the value", *text);
  if (!text) check_message(call, text.error(), "s");

  const auto* n = member(call.payload, "n");
  const auto number = u64_argument(call, "n");
  if (number.ok() != (n && is_u64(*n))) fail("u64_argument accepts the wrong values", n ? n->dump() : "none");
  if (number && std::to_string(*number) != n->dump()) fail("u64_argument changed the value", n->dump());
  if (!number) check_message(call, number.error(), "n");

  const auto* b = member(call.payload, "b");
  const auto bytes = bytes_argument(call, "b");
  bool all_bytes = b && b->is_array();
  if (all_bytes) {
    for (const auto& e : *b) all_bytes = all_bytes && is_u64(e) && e.get<std::uint64_t>() <= 255;
  }
  if (bytes.ok() != all_bytes) fail("bytes_argument accepts the wrong values", b ? b->dump() : "none");
  if (bytes && Json(*bytes) != *b) fail("bytes_argument changed the value", b->dump());
  if (!bytes) check_message(call, bytes.error(), "b");
}

int handled = 0;

bool handle(Invoke&& call) {
  ++handled;
  read_arguments(call);
  call.responder.resolve(Json{{"command", call.command}});
  return true;
}

struct Channel {
  headless::HeadlessBackend* backend = nullptr;
  std::optional<App> app;
};

Channel& channel() {
  static Channel built = [] {
    Channel c;
    acl::GrantTable grants;
    grants.has_app_manifest = true;
    for (const char* command : {"read", "plugin:fz|read"}) {
      grants.allowed_commands[command].push_back(
          acl::Grant{acl::Local{}, {*acl::Glob::parse("main")}, {}, std::nullopt});
    }
    Context context;
    context.config.identity.identifier = "fuzz.app";
    context.assets = std::make_shared<const AssetTable>();
    context.authority = std::make_shared<const acl::Authority>(acl::ManifestTable{}, std::move(grants));
    Plugin plugin;
    plugin.name = "fz";
    plugin.dispatch = [](Invoke&& call) { return call.command == "read" && handle(std::move(call)); };
    Builder builder;
    builder.plugin(std::move(plugin)).invoke_handler([](Invoke&& call) {
      return call.command == "read" && handle(std::move(call));
    });
    builder.setup([](App& app) {
      WindowEntry main;
      main.label = "main";
      auto window = WindowBuilder(app.handle(), main).build();
      return window ? Status() : Status(window.error());
    });
    auto owned = std::make_unique<headless::HeadlessBackend>();
    c.backend = owned.get();
    auto app = builder.build(std::move(context), std::move(owned));
    if (!app) fail("the application does not build", app.error().message);
    c.app.emplace(std::move(*app));
    // The loop only makes the window; calls are then delivered straight to the channel.
    c.backend->scenario = [](headless::HeadlessBackend& b) { b.quit(0); };
    c.app->run_until_exit({});
    return c;
  }();
  return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  static const char* const pages[] = {"app://localhost/index.html", "https://workspace.example/app",
                                      "https://evil.test/", "about:blank"};
  const std::uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto split = rest.find('\0');
  const std::string command(rest.substr(0, split));
  const auto body = split == rest.npos ? std::string_view() : rest.substr(split + 1);

  const std::string page = pages[flags & 3];
  std::optional<std::string> frame_origin;
  if (flags & 4) frame_origin = flags & 8 ? "https://evil.test" : "app://localhost";
  Payload payload;
  if (flags & 16) {
    payload = Bytes(body.begin(), body.end());
  } else {
    auto json = Json::parse(body, nullptr, false);
    payload = json.is_discarded() ? Json(Json::object()) : std::move(json);
  }

  auto& c = channel();
  c.backend->load_page("main", page);
  const int before = handled;
  auto reply = c.backend->invoke("main", command, std::move(payload), frame_origin);

  // "app://localhost" is an opaque origin: no frame origin can be its own.
  const bool admitted =
      (flags & 3) == 0 && !frame_origin && (command == "read" || command == "plugin:fz|read");
  if ((handled > before) != admitted)
    fail(admitted ? "a granted call was refused" : "a refused call ran", command);
  if (!reply->settled || reply->answers != 1) fail("the call did not settle exactly once", command);
  if (Json::parse(reply->json, nullptr, false).is_discarded())
    fail("the reply is not JSON text", reply->json);
  if (reply->ok != admitted) fail("the reply's outcome is wrong", reply->json);
  return 0;
}
