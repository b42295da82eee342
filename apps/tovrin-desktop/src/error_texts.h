#pragma once

#include <array>
#include <string_view>

namespace tovrin_desktop::localization {

// The user texts of the errors of the layers below, one row per variant in the variant's
// declaration order. `Locale::git_error`, `service_error` and `setup_problem` index these by
// kind. In English they give the error's own display text, so these rows never go through the
// English table. Placeholders name the variant's fields; {0} is a variant's single field.

struct ErrorText {
  std::string_view korean;
  std::string_view english;                     // the error's own display text
};

// In git_error_korean, {code} of `Command` is " (종료 코드 N)" with an exit status and nothing
// without one.
extern const std::array<std::string_view, 103> git_error_korean;
extern const std::array<ErrorText, 45> service_error_texts;
extern const std::array<ErrorText, 8> setup_problem_texts;

}  // namespace tovrin_desktop::localization
