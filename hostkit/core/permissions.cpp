/*
 * Resolves permission identifiers into operation names and decides for each call whether a
 * window's page may run an operation. The registry maps permissions to operations and sets to
 * member identifiers; build parses the grants, expands every granted identifier through the
 * registry, and keeps per grant the window patterns, the local flag, the operations and their URL
 * patterns. allows and url_in_scope check a Caller against each grant that applies to its window
 * label and page. refusal reads the registry through a stored pointer, so the registry must
 * outlive the table.
 */
#include "permissions.h"

#include <algorithm>

namespace hostkit {

void PermissionRegistry::add_permission(const std::string& id, std::vector<std::string> commands) {
  // Every named operation is also recorded in commands_, which is_command consults.
  for (const auto& c : commands) commands_.insert(c);
  permissions_[id] = std::move(commands);
}

void PermissionRegistry::add_set(const std::string& id, std::vector<std::string> members) {
  sets_[id] = std::move(members);
}

bool PermissionRegistry::knows(const std::string& id) const {
  return permissions_.count(id) != 0 || sets_.count(id) != 0;
}

void PermissionRegistry::expand_into(const std::string& id, std::set<std::string>& out, int depth) const {
  // The depth cap ends the recursion when sets contain each other; members nested deeper than 16
  // levels add nothing. An identifier that is both a permission and a set contributes both.
  if (depth > 16) return;
  if (auto p = permissions_.find(id); p != permissions_.end()) {
    out.insert(p->second.begin(), p->second.end());
  }
  if (auto s = sets_.find(id); s != sets_.end()) {
    for (const auto& member : s->second) expand_into(member, out, depth + 1);
  }
}

std::set<std::string> PermissionRegistry::expand(const std::string& id) const {
  std::set<std::string> out;
  expand_into(id, out, 0);
  return out;
}

std::vector<std::string> PermissionRegistry::permissions_for(const std::string& command) const {
  std::vector<std::string> ids;
  for (const auto& [id, commands] : permissions_) {
    if (std::find(commands.begin(), commands.end(), command) != commands.end()) ids.push_back(id);
  }
  return ids;
}

bool glob_match(const std::string& pattern, const std::string& text) {
  // Iterative matcher with backtracking to the last '*'.
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      // After a mismatch the last '*' absorbs one more text character: "a*c" against "abbc"
      // retries at t=2, then t=3, where 'c' matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match an empty rest, so "main*" matches "main".
  return p == pattern.size();
}

std::optional<PermissionTable> PermissionTable::build(const PermissionRegistry& registry,
                                                      const nlohmann::json& grants, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<PermissionTable> {
    if (error) *error = why;
    return std::nullopt;
  };
  PermissionTable table;
  table.registry_ = &registry;
  std::vector<nlohmann::json> list;
  // A single object is treated as a one-grant list; anything else fails.
  if (grants.is_array()) {
    list.assign(grants.begin(), grants.end());
  } else if (grants.is_object()) {
    list.push_back(grants);
  } else {
    return fail("the permission table must be an object or a list of objects");
  }
  for (const auto& g : list) {
    if (!g.is_object()) return fail("a grant must be an object");
    Grant grant;
    // Any malformed member ends the whole build, so no partial table is ever answered.
    if (!g.contains("windows") || !g["windows"].is_array()) return fail("a grant needs a list of windows");
    for (const auto& w : g["windows"]) {
      if (!w.is_string()) return fail("window labels must be texts");
      grant.windows.push_back(w.get<std::string>());
    }
    // A grant without "local" keeps the Grant default of true and serves only the application's
    // own page.
    if (g.contains("local")) {
      if (!g["local"].is_boolean()) return fail("\"local\" must be a boolean");
      grant.local = g["local"].get<bool>();
    }
    if (!g.contains("permissions") || !g["permissions"].is_array()) return fail("a grant needs a list of permissions");
    for (const auto& entry : g["permissions"]) {
      std::string id;
      std::vector<std::string> urls;
      if (entry.is_string()) {
        id = entry.get<std::string>();
      } else if (entry.is_object() && entry.contains("identifier") && entry["identifier"].is_string()) {
        id = entry["identifier"].get<std::string>();
        if (entry.contains("allow")) {
          if (!entry["allow"].is_array()) return fail("\"allow\" of " + id + " must be a list");
          for (const auto& a : entry["allow"]) {
            if (!a.is_object() || !a.contains("url") || !a["url"].is_string()) {
              return fail("each scope entry of " + id + " needs a \"url\" text");
            }
            urls.push_back(a["url"].get<std::string>());
          }
        }
      } else {
        return fail("a permission must be an identifier or an object with an identifier");
      }
      // Unknown identifiers fail; a known set with no operations, such as "core:path:default",
      // adds nothing.
      if (!registry.knows(id)) return fail("unknown permission " + id);
      for (const auto& command : registry.expand(id)) {
        grant.commands.insert(command);
        // An "allow" scope attaches to every operation the identifier expands to, and the same
        // operation granted twice in one grant gathers both lists. An operation granted without
        // "allow" gets an empty list, which allows no URL.
        auto& scope = grant.url_scopes[command];
        scope.insert(scope.end(), urls.begin(), urls.end());
      }
    }
    table.grants_.push_back(std::move(grant));
  }
  return table;
}

bool PermissionTable::applies(const Grant& grant, const Caller& caller) const {
  // A local grant skips any caller whose page is not the application's own; otherwise the label
  // must match one of the grant's patterns.
  if (grant.local && !caller.own_page) return false;
  return std::any_of(grant.windows.begin(), grant.windows.end(),
                     [&](const std::string& w) { return glob_match(w, caller.window); });
}

bool PermissionTable::allows(const std::string& command, const Caller& caller) const {
  return std::any_of(grants_.begin(), grants_.end(),
                     [&](const Grant& g) { return applies(g, caller) && g.commands.count(command) != 0; });
}

bool PermissionTable::url_in_scope(const std::string& command, const Caller& caller, const std::string& url) const {
  for (const auto& g : grants_) {
    // Scopes add up across grants: the URL passes when any grant that applies and allows the
    // operation has a matching pattern.
    if (!applies(g, caller) || g.commands.count(command) == 0) continue;
    auto it = g.url_scopes.find(command);
    if (it == g.url_scopes.end()) continue;
    for (const auto& pattern : it->second) {
      if (glob_match(pattern, url)) return true;
    }
  }
  return false;
}

std::string PermissionTable::refusal(const std::string& command) const {
  std::string text = command + " not allowed by the permission table";
  if (registry_) {
    // Lists every permission that names the operation, in identifier order because permissions_ is
    // a map; with no registry the text stays the bare sentence.
    auto ids = registry_->permissions_for(command);
    if (!ids.empty()) {
      text += ". Permissions associated with this command: ";
      for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? ", " : "") + ids[i];
    }
  }
  return text;
}

}  // namespace hostkit
