// One 64 KiB chunk of a file transfer, from the message text as the page bridge delivers it
// (the relay's framing around the arguments, their "bytes" taken out of the JSON text as one
// character a byte) through the command dispatch to the part file, against a plain write of the
// same bytes to a file: the limit. Beside it the same chunk as a JSON text whose "bytes" is an
// array of numbers, read by the bridge's reader and by the general-purpose reader alone. The
// figure that counts is the payload rate (bytes_per_second) of each, side by side in one run.
//
//   make bench && build/bench/bench_export_chunk

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "assembly.hpp"
#include "bridge_message.hpp"
#include "context.hpp"
#include "dispatch.hpp"
#include "exports/export_commands.hpp"
#include "quenlix_launcher_files.hpp"
#include "shell/headless_backend.hpp"
#include "url_policy.hpp"

namespace {

constexpr std::size_t kChunk = 65536;
// Part files are started again after this many bytes, so the disk does not fill.
constexpr std::size_t kRestartEvery = 64u << 20;

std::string payload_bytes() {
  std::string bytes(kChunk, '\0');
  for (std::size_t i = 0; i < kChunk; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

// The bytes as the page's JSON.stringify writes them.
std::string numbers_text(const std::string& bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return text + "]";
}

std::string arguments_text(const std::string& id, std::uint64_t offset, const std::string& numbers) {
  std::string text = R"({"id":")" + id + R"(","offset":)" + std::to_string(offset) + R"(,"bytes":)";
  text.reserve(text.size() + numbers.size() + 1);
  return text.append(numbers).append("}");
}

const std::string kAddress = std::string("https://") + quenlix::workspace_host() + "/app";

// What the engine hands the bridge: the relay's framing of the call around its arguments.
std::string numbers_message(const std::string& arguments) {
  return std::string(shell::gtk::kDocumentIdLength, 'a') + std::to_string(kAddress.size()) + ':' + kAddress +
         "j12:export_chunk" + arguments;
}

// The same call as the page's script posts a chunk, its bytes taken out of the JSON text.
std::string packed_message(const std::string& id, std::uint64_t offset, const std::string& bytes) {
  shell::Json arguments{
      {"id", id}, {"offset", offset}, {"bytes", shell::Json::binary({bytes.begin(), bytes.end()})}};
  return shell::gtk::write_bridge_message(
      shell::gtk::BridgeMessage{std::string(shell::gtk::kDocumentIdLength, 'a'), kAddress, false,
                                "export_chunk", std::move(arguments)});
}

enum class Message { packed, numbers, numbers_general_reader };

// What one chunk's benchmark reads: the bridge's message, or for the general reader the
// arguments' JSON text alone.
std::string chunk_text(Message kind, const std::string& id, std::uint64_t offset, const std::string& bytes,
                       const std::string& numbers) {
  switch (kind) {
    case Message::packed:
      return packed_message(id, offset, bytes);
    case Message::numbers:
      return numbers_message(arguments_text(id, offset, numbers));
    case Message::numbers_general_reader:
      return arguments_text(id, offset, numbers);
  }
  return {};
}

struct NullSink : shell::ReplySink {
  bool* ok;
  explicit NullSink(bool* ok) : ok(ok) {}
  void send(bool success, std::string) override { *ok = success; }
};

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenlix-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void PlainWrite(benchmark::State& state) {
  Folder folder;
  auto bytes = payload_bytes();
  int fd = ::open((folder.path / "plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::size_t written = 0;
  for (auto _ : state) {
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("write");
    if ((written += bytes.size()) >= kRestartEvery) {
      state.PauseTiming();
      ::ftruncate(fd, 0);
      ::lseek(fd, 0, SEEK_SET);
      written = 0;
      state.ResumeTiming();
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}

// The real program's assembly on the headless backend, window main on a workspace page; the
// chunk goes through dispatch_command as the channel hands it over once admitted.
template <Message kMessage>
void ExportChunkFromMessage(benchmark::State& state) {
  Folder cache;
  setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
  auto files =
      std::shared_ptr<const shell::AssetTable>(&quenlix::launcher_files(), [](const shell::AssetTable*) {});
  auto owned = std::make_unique<shell::headless::HeadlessBackend>();
  auto* backend = owned.get();
  auto app = quenlix::assemble().build(quenlix::build_context(files), std::move(owned));
  if (!app) return state.SkipWithError(app.error().message.c_str());
  const std::string bytes = payload_bytes();
  const std::string numbers = numbers_text(bytes);
  backend->scenario = [&](shell::headless::HeadlessBackend& b) {
    b.load_page("main", std::string("https://") + quenlix::workspace_host() + "/app");
    auto window = *app->handle().get_webview_window("main");
    auto call = [&](const std::string& command, shell::Payload payload) {
      bool ok = false;
      quenlix::dispatch_command(shell::Invoke{command, window, std::move(payload),
                                              shell::Responder(std::make_unique<NullSink>(&ok), command)});
      return ok;
    };
    auto begin = [&] {
      quenlix::clear_active_export(*app->handle().state<quenlix::Exports>());
      call("export_begin", shell::Json{{"name", "bench.bin"}});
      auto lock = app->handle().state<quenlix::Exports>()->lock();
      return lock->active()->id;
    };
    std::string id = begin();
    std::uint64_t offset = 0;
    for (auto _ : state) {
      state.PauseTiming();
      if (offset >= kRestartEvery) {
        id = begin();
        offset = 0;
      }
      auto text = chunk_text(kMessage, id, offset, bytes, numbers);
      state.ResumeTiming();
      shell::Payload payload;
      if constexpr (kMessage == Message::numbers_general_reader) {
        payload = shell::Json::parse(text, nullptr, false);
      } else {
        auto message = shell::gtk::read_bridge_message(text);
        if (!message) return state.SkipWithError(message.error().message.c_str());
        payload = std::move(message->payload);
      }
      if (!call("export_chunk", std::move(payload))) state.SkipWithError("export_chunk failed");
      offset += kChunk;
    }
  };
  app->run_until_exit({});
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
  unsetenv("XDG_CACHE_HOME");
}

BENCHMARK(PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExportChunkFromMessage<Message::packed>)
    ->Name("ExportChunkFromMessage/packed")
    ->Unit(benchmark::kMicrosecond);
// The bytes as JSON numbers, read as the bridge reads them, and with the general-purpose reader.
BENCHMARK(ExportChunkFromMessage<Message::numbers>)
    ->Name("ExportChunkFromMessage/numbers")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ExportChunkFromMessage<Message::numbers_general_reader>)
    ->Name("ExportChunkFromMessage/numbers_general_reader")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
