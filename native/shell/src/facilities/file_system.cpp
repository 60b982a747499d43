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
  if (!in) return call.responder.reject("cannot read " + *path);
  call.responder.resolve(text.str());
}

void write_text_file(Invoke& call) {
  auto path = string_argument(call, "path");
  if (!path) return call.responder.reject(path.error().message);
  auto contents = string_argument(call, "contents");
  if (!contents) return call.responder.reject(contents.error().message);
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
  call.responder.resolve(std::filesystem::exists(*path, error));
}

}  // namespace

Plugin file_system() {
  Plugin plugin;
  plugin.name = "fs";
  plugin.dispatch = [](Invoke&& call) {
    if (call.command == "read_text_file") return read_text_file(call), true;
    if (call.command == "write_text_file") return write_text_file(call), true;
    if (call.command == "exists") return exists(call), true;
    return false;
  };
  return plugin;
}

}  // namespace shell::facilities
