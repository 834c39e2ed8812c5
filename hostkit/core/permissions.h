// The permission table: which framework and plugin operations the page of a
// window may call. The framework and its plugins publish permissions (each
// naming the operations it allows) and sets of permissions; an application
// grants some of them to windows by label, optionally with URL scopes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

class PermissionRegistry {
 public:
  // A permission: an identifier such as "core:window:allow-destroy" and the
  // operations it allows ("plugin:window|destroy").
  void add_permission(const std::string& id, std::vector<std::string> commands);
  // A set: an identifier such as "core:window:default" and its members
  // (permissions or other sets).
  void add_set(const std::string& id, std::vector<std::string> members);

  bool knows(const std::string& id) const;
  bool is_command(const std::string& command) const { return commands_.count(command) != 0; }
  // Every operation the identifier allows, sets expanded; empty when unknown.
  std::set<std::string> expand(const std::string& id) const;
  // The permissions that name this operation (for refusal messages).
  std::vector<std::string> permissions_for(const std::string& command) const;

  // The permissions and sets published by the framework and its plugins.
  static PermissionRegistry published();

 private:
  void expand_into(const std::string& id, std::set<std::string>& out, int depth) const;
  std::map<std::string, std::vector<std::string>> permissions_;
  std::map<std::string, std::vector<std::string>> sets_;
  std::set<std::string> commands_;
};

// A '*' matches any run of characters (also none); everything else matches
// itself, case included.
bool glob_match(const std::string& pattern, const std::string& text);

class PermissionTable {
 public:
  // Builds the table from a grant or a list of grants:
  //   {"identifier": "...", "windows": ["main"], "local": true,
  //    "permissions": ["core:default", {"identifier": "opener:default",
  //                                     "allow": [{"url": "https://*"}]}]}
  // Answers nothing and sets `error` when a grant names an unknown
  // permission or is malformed.
  static std::optional<PermissionTable> build(const PermissionRegistry& registry, const nlohmann::json& grants,
                                              std::string* error);

  struct Caller {
    std::string window;   // the window's label
    bool own_page;        // the page is served by the application itself
  };

  // Whether the caller may run the operation.
  bool allows(const std::string& command, const Caller& caller) const;
  // Whether a URL lies in the scope granted with the operation to the caller.
  // An operation granted without any URL scope allows no URL.
  bool url_in_scope(const std::string& command, const Caller& caller, const std::string& url) const;

  // The error text for a refused operation.
  std::string refusal(const std::string& command) const;

 private:
  struct Grant {
    std::vector<std::string> windows;  // glob patterns of labels
    bool local = true;                 // only the application's own page
    std::set<std::string> commands;
    std::map<std::string, std::vector<std::string>> url_scopes;  // command -> patterns
  };
  bool applies(const Grant& grant, const Caller& caller) const;
  std::vector<Grant> grants_;
  const PermissionRegistry* registry_ = nullptr;
  std::map<std::string, std::vector<std::string>> refusal_hints_;
};

}  // namespace hostkit
