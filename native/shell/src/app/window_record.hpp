#pragma once
// The neutral half of one window: its label, hooks, current URL and native window.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/app.hpp"

namespace shell {

class AppCore;

class WindowRecord final : public WindowObserver, public std::enable_shared_from_this<WindowRecord> {
 public:
  WindowRecord(std::weak_ptr<AppCore> core, std::string label);

  const std::string& label() const { return label_; }
  // Any thread: the top frame's current URL, none before the first commit.
  std::optional<url::Url> current_url() const;
  // Main thread: the native window, or null once it is gone.
  NativeWindow* native() const { return native_.get(); }
  void attach(std::unique_ptr<NativeWindow> native) { native_ = std::move(native); }
  // Main thread: destroys the native window and drops the hooks, which may own handles to the
  // core that owns this record.
  void release();

  PageLoadHook page_load;
  NavigationHook navigation;
  NewWindowHook new_window;

  bool on_close_requested() override;
  void on_destroyed() override;
  void on_page_load(PageLoad event, const url::Url& url) override;
  void on_url_changed(const url::Url& url) override;
  bool on_navigation(const url::Url& target) override;
  NewWindowResponse on_new_window(const url::Url& target) override;
  void on_bridge_call(BridgeCall call) override;
  void on_start_failed(const std::string& reason) override;

 private:
  std::optional<WebviewWindow> handle();

  std::weak_ptr<AppCore> core_;
  std::string label_;
  std::unique_ptr<NativeWindow> native_;
  mutable std::mutex url_mutex_;
  std::optional<url::Url> current_url_;
};

}  // namespace shell
