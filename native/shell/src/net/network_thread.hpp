#pragma once
// The shell's one network thread: it drives every transfer with curl's multi interface, so that
// a transfer waits for the network without holding any other thread.

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "shell/result.hpp"

namespace shell::net {

// A transfer that the network thread drives to its end. It owns its easy handle.
class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual CURL* easy() const = 0;
  // Runs once, on the network thread, when curl is done with the handle; by then the handle is no
  // longer part of the multi and may be cleaned up.
  virtual void finish(CURLcode result) = 0;
};

class NetworkThread {
 public:
  // Starts the thread on first use; it then lives for the process.
  static Result<NetworkThread*> instance();

  // Safe from any thread.
  void submit(std::unique_ptr<Transfer> transfer);

 private:
  explicit NetworkThread(CURLM* multi);
  static NetworkThread* start();
  [[noreturn]] void run();
  void adopt_submitted();
  void finish_completed();

  CURLM* const multi_;
  std::mutex submitted_mutex_;
  std::vector<std::unique_ptr<Transfer>> submitted_;
  // Touched only on the network thread.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;
};

}  // namespace shell::net
