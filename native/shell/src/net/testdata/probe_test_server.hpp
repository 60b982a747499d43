#pragma once
// The probe tests' local endpoints (probe_server.py), started once per test process and ended
// with it, and a blocking wrapper around start_probe.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/http_probe.hpp"

extern char** environ;

namespace shell::net::probe_test {

using nlohmann::json;

class ProbeTestServer {
 public:
  int https_port = 0;
  int http_port = 0;
  int proxy_port = 0;
  int silent_port = 0;
  std::string ca_pem;
  std::string other_ca_pem;
  std::string ca_twin_pem;
  // A folder laid out like /etc/ssl/certs whose only authority is the test CA.
  std::string store;

  std::string https_url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(https_port) + path;
  }

  // A probe of `path` on the https listener that trusts the test CA.
  ProbeRequest request(const std::string& path) const {
    return ProbeRequest{.url = https_url(path),
                        .roots = read_root_certificates(ca_pem),
                        .time_limit = std::chrono::seconds(15),
                        .max_redirects = 3};
  }

  std::vector<json> events() const {
    std::vector<json> events;
    std::ifstream log(events_path_);
    for (std::string line; std::getline(log, line);) events.push_back(json::parse(line));
    return events;
  }

  std::vector<json> events(const std::string& kind) const {
    std::vector<json> matching;
    for (json& event : events()) {
      if (event["event"] == kind) matching.push_back(std::move(event));
    }
    return matching;
  }

  std::vector<json> requests(const std::string& path) const {
    std::vector<json> matching;
    for (json& event : events("request")) {
      if (event["path"] == path) matching.push_back(std::move(event));
    }
    return matching;
  }

  // Events that the server logs after the probe is over, as a connection's end, come later.
  std::optional<json> wait_for_event(const std::string& kind) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      if (auto found = events(kind); !found.empty()) return found.front();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  static const ProbeTestServer& instance() {
    static const ProbeTestServer server = start();
    return server;
  }

 private:
  std::string events_path_;

  static std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  static ProbeTestServer start() {
    int to_server[2];
    int from_server[2];
    if (pipe2(to_server, O_CLOEXEC) != 0 || pipe2(from_server, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipes for the test server");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
    char python[] = "python3";
    char script[] = PROBE_SERVER_SCRIPT;
    char* argv[] = {python, script, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, python, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_server[0]);
    close(from_server[1]);
    if (spawned != 0) throw std::runtime_error("the test server could not be started");
    // The write end stays open, unused, for the life of this process: the server ends when it
    // closes, however this process ends.
    FILE* output = fdopen(from_server[0], "r");
    std::string ready;
    for (int c = std::fgetc(output); c != EOF && c != '\n'; c = std::fgetc(output)) ready += char(c);
    std::fclose(output);
    if (ready.empty()) throw std::runtime_error("the test server did not start");
    const json ports = json::parse(ready);
    ProbeTestServer server;
    server.https_port = ports["https"].get<int>();
    server.http_port = ports["http"].get<int>();
    server.proxy_port = ports["proxy"].get<int>();
    server.silent_port = ports["silent"].get<int>();
    server.ca_pem = read_file(ports["ca"].get<std::string>());
    server.other_ca_pem = read_file(ports["other_ca"].get<std::string>());
    server.ca_twin_pem = read_file(ports["ca_twin"].get<std::string>());
    server.store = ports["store"].get<std::string>();
    server.events_path_ = ports["events"].get<std::string>();
    return server;
  }
};

inline const ProbeTestServer& server() { return ProbeTestServer::instance(); }

// Runs one probe to its end; `inside_done` runs within its `done`. A probe whose `done` never
// comes is a test failure of its own.
inline ProbeResult probe(
    ProbeRequest request, std::function<void()> inside_done = [] {}) {
  auto outcome = std::make_shared<std::promise<ProbeResult>>();
  std::future<ProbeResult> result = outcome->get_future();
  start_probe(std::move(request), [outcome, inside_done](ProbeResult done) {
    inside_done();
    outcome->set_value(std::move(done));
  });
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the probe never finished";
    return make_error("never finished");
  }
  return result.get();
}

}  // namespace shell::net::probe_test
