// JSON forms of the session vocabulary. They wait for the shared strict JSON reader and
// writer: until then a model choice or role definition is refused rather than read loosely.

#include "tovrin-agent/session.h"

namespace tovrin_agent::session {

std::string write_json(const ModelChoice&) { return "null"; }

std::expected<ModelChoice, std::string> read_model_choice(std::string_view) {
  return std::unexpected(std::string("model choices cannot be read yet"));
}

std::expected<bool, std::string> role_limits_tools(std::string_view) {
  return std::unexpected(std::string("role definitions cannot be read yet"));
}

}  // namespace tovrin_agent::session
