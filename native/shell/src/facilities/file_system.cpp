/*
 * Reads, writes and checks files at whatever path the page passes, answering each call through its
 * responder. Each command first reads its string arguments and rejects the call with the
 * argument's error when one cannot be read. All three commands are registered as not harmless, and
 * the facility has page functions but no page script.
 */
#include <fstream>
#include <sstream>

#include "shell/arguments.hpp"
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

void read_text_file(Invoke& call) {
  auto path = string_argument(call, "path");
  if (!path) return call.responder.reject(path.error().message);
  std::ifstream in(*path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened leaves in failed, so the call is rejected. An empty file resolves
  // to an empty string.
  if (!in) return call.responder.reject("cannot read " + *path);
  call.responder.resolve(text.str());
}

void write_text_file(Invoke& call) {
  auto path = string_argument(call, "path");
  if (!path) return call.responder.reject(path.error().message);
  auto contents = string_argument(call, "contents");
  if (!contents) return call.responder.reject(contents.error().message);
  // An existing file is truncated before writing. The flush makes write errors show up in out's
  // state.
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out << *contents;
  out.flush();
  if (!out) return call.responder.reject("cannot write " + *path);
  call.responder.resolve(nullptr);
}

void exists(Invoke& call) {
  auto path = string_argument(call, "path");
  if (!path) return call.responder.reject(path.error().message);
  std::error_code error;
  // Because an error code is passed, exists reports false instead of throwing when the path cannot
  // be checked.
  call.responder.resolve(std::filesystem::exists(*path, error));
}

constexpr std::string_view kPageFunctions =
    R"JS(    readTextFile: (path) => invoke("read_text_file", { path }),
    writeTextFile: (path, contents) => invoke("write_text_file", { path, contents }),
    exists: (path) => invoke("exists", { path }),
)JS";

}  // namespace

// Without scopes every command reaches any path, so none is harmless.
Facility file_system_facility() {
  return {.name = "fs",
          .commands = {{"read_text_file", false, read_text_file},
                       {"write_text_file", false, write_text_file},
                       {"exists", false, exists}},
          .page_member = "fs",
          .page_functions = kPageFunctions,
          .page_script = std::nullopt};
}

Plugin file_system() { return plugin_of(file_system_facility()); }

}  // namespace shell::facilities
