#include <algorithm>

#include "shell/acl.hpp"

namespace shell::acl {
namespace {

bool is_program_command(std::string_view command) { return !command.starts_with("plugin:"); }

bool origin_matches(const OriginCondition& origin, const Caller& caller) {
  if (std::holds_alternative<Local>(origin)) return caller.is_local();
  return !caller.is_local() && std::get<Remote>(origin).pattern.matches(*caller.remote_url);
}

bool any_matches(const std::vector<Glob>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const Glob& glob) { return glob.matches(label); });
}

// Allow and deny entries share this test: a deny entry binds only the callers that its own
// origin and label conditions describe, never a command as a whole.
bool grant_matches(const Grant& grant, const Caller& caller) {
  return origin_matches(grant.origin, caller) && (any_matches(grant.webviews, caller.webview_label) ||
                                                  any_matches(grant.windows, caller.window_label));
}

const std::vector<Grant>* find_grants(const CommandGrants& table, std::string_view command) {
  auto entry = table.find(std::string(command));
  return entry == table.end() ? nullptr : &entry->second;
}

}  // namespace

Error refusal(std::string_view command, std::string_view reason) {
  return make_error("Command " + std::string(command) + " " + std::string(reason) + ".");
}

Authority::Authority(ManifestTable manifests, GrantTable grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {}

Status Authority::resolve(std::string_view command, const Caller& caller) const {
  if (!grants_.has_app_manifest && caller.is_local() && is_program_command(command)) return {};

  auto matches = [&](const Grant& grant) { return grant_matches(grant, caller); };
  if (const auto* denied = find_grants(grants_.denied_commands, command)) {
    if (std::any_of(denied->begin(), denied->end(), matches)) return refusal(command, kDeniedToPage);
  }
  const auto* allowed = find_grants(grants_.allowed_commands, command);
  if (allowed == nullptr) return refusal(command, kNotAllowed);
  if (std::none_of(allowed->begin(), allowed->end(), matches)) return refusal(command, kNotAllowedToPage);
  return {};
}

}  // namespace shell::acl
