// One probe of a URL, trusting the roots in a PEM file: the counterpart of one run of the curl
// tool in bench/probe-vs-curl. Exits 0 when a status came back.

#include <cstdio>
#include <future>
#include <string>

#include "shell/http_probe.hpp"

namespace {

// Plain stdio: iostreams would add the set-up of the C++ locale to every run, a cost that the
// program, with its roots built in, never pays.
std::string read_file(const char* path) {
  std::string contents;
  if (std::FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) contents.append(buffer, n);
    std::fclose(file);
  }
  return contents;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL ROOTS_PEM\n", argv[0]);
    return 2;
  }
  // The program's limits.
  shell::net::ProbeRequest request{.url = argv[1],
                                   .roots = shell::net::read_root_certificates(read_file(argv[2])),
                                   .time_limit = std::chrono::seconds(15),
                                   .max_redirects = 3};
  std::promise<shell::net::ProbeResult> outcome;
  shell::net::start_probe(std::move(request),
                          [&](shell::net::ProbeResult result) { outcome.set_value(std::move(result)); });
  const shell::net::ProbeResult result = outcome.get_future().get();
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}
