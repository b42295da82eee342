/*
 * Turns session ids and roles into typed values while JSON is decoded, and offers string-level
 * helpers for model choices and role definitions. The codecs report failures as JSON errors, while
 * the free functions reduce an error to its message text.
 */
#include "tovrin-agent/session_json.h"

namespace json = tovrin_base::json;

json::Result<void> json::Codec<tovrin_agent::session::SessionId>::read(const Value& value,
                                                                      tovrin_agent::session::SessionId& out) {
  const std::string* text = value.if_string();
  if (!text) return std::unexpected(Error::invalid_type(expected, value));
  auto id = tovrin_agent::session::SessionId::parse(*text);
  if (!id) return std::unexpected(Error::invalid_value("invalid session id", value.position()));
  out = std::move(*id);
  return {};
}

json::Result<void> json::Codec<tovrin_agent::session::Role>::read(const Value& value,
                                                                 tovrin_agent::session::Role& out) {
  const std::string* text = value.if_string();
  if (!text) return std::unexpected(Error::invalid_type(expected, value));
  // Only a non-string value fails here: `Role::from` has no error path, so an unfamiliar role name
  // is not rejected at this point.
  out = tovrin_agent::session::Role::from(*text);
  return {};
}

namespace tovrin_agent::session {

std::string write_json(const ModelChoice& choice) { return json::write(choice); }

std::expected<ModelChoice, std::string> read_model_choice(std::string_view text) {
  auto choice = json::read<ModelChoice>(text);
  if (!choice) return std::unexpected(choice.error().message());
  return std::move(*choice);
}

std::expected<bool, std::string> role_limits_tools(std::string_view role) {
  auto value = json::parse(role);
  if (!value) return std::unexpected(value.error().message());
  if (!value->is_object()) return std::unexpected(std::string("a role definition is not an object"));
  // A missing, null or empty list sets no limit, and the first non-empty one decides.
  // `{"tools":[],"denied":["x"]}` passes over `tools` and returns true at `denied`. That early
  // return also means `denied` goes unchecked once `tools` has entries.
  for (const std::string_view key : {"tools", "denied"}) {
    const json::Value* listed = value->find(key);
    if (listed == nullptr || listed->is_null()) continue;
    const json::Value::Array* names = listed->if_array();
    if (names == nullptr) return std::unexpected("`" + std::string(key) + "` of a role definition is not a list");
    if (!names->empty()) return true;
  }
  return false;
}

}  // namespace tovrin_agent::session
