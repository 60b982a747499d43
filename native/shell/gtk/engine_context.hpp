#pragma once
// What the backend shares with its windows: the one web context, the settings that every web
// view gets, and the bookkeeping that calls and scheme requests are checked against.

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "gobject_ptr.hpp"
#include "main_thread_queue.hpp"
#include "reply_registry.hpp"
#include "shell/backend.hpp"

namespace shell::gtk {

struct EngineContext : std::enable_shared_from_this<EngineContext> {
  GObjectPtr<WebKitWebContext> web_context;
  std::string scheme;
  std::vector<std::string> page_scripts;
  std::thread::id main_thread;
  std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();
  std::shared_ptr<ReplyRegistry> replies = std::make_shared<ReplyRegistry>();
  // Set while the loop runs.
  AppEvents* events = nullptr;
  // The web views this backend made; the private scheme serves no one else.
  std::unordered_set<WebKitWebView*> web_views;
  // Set while a navigation hook is asked before it is known to be the main frame's: the URLs
  // it hands to the system wait here instead of being opened.
  std::optional<std::vector<std::string>> held_hand_overs;
};

}  // namespace shell::gtk
