#include "network_thread.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace shell::net {
namespace {

// curl shortens the wait to its own next timer, and a submission wakes the thread, so an idle
// thread only needs to wake up now and then.
constexpr int kIdleWaitMs = 60'000;

}  // namespace

NetworkThread::NetworkThread(CURLM* multi) : multi_(multi) {}

NetworkThread* NetworkThread::start() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    throw std::runtime_error("curl could not be initialised");
  }
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) throw std::runtime_error("curl's multi handle could not be created");
  auto* network = new NetworkThread(multi);
  try {
    std::thread(&NetworkThread::run, network).detach();
  } catch (...) {
    delete network;
    curl_multi_cleanup(multi);
    throw;
  }
  // Never deleted: the thread runs until the process ends.
  return network;
}

Result<NetworkThread*> NetworkThread::instance() {
  try {
    // A failed start throws out of the initialisation, so the next call tries again.
    static NetworkThread* const network = start();
    return network;
  } catch (const std::exception& failure) {
    return make_error(std::string("the network thread could not start: ") + failure.what());
  }
}

void NetworkThread::submit(std::unique_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(submitted_mutex_);
    submitted_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(multi_);
}

void NetworkThread::run() {
  for (;;) {
    adopt_submitted();
    int running = 0;
    curl_multi_perform(multi_, &running);
    finish_completed();
    curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
  }
}

void NetworkThread::adopt_submitted() {
  std::vector<std::unique_ptr<Transfer>> submitted;
  {
    std::lock_guard lock(submitted_mutex_);
    submitted.swap(submitted_);
  }
  for (auto& transfer : submitted) {
    CURL* easy = transfer->easy();
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      transfer->finish(CURLE_FAILED_INIT);
      continue;
    }
    active_.emplace(easy, std::move(transfer));
  }
}

void NetworkThread::finish_completed() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message dies with the handle's removal: read it first.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(multi_, easy);
    auto node = active_.extract(easy);
    node.mapped()->finish(result);
  }
}

}  // namespace shell::net
