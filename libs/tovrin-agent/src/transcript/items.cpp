/*
 * Turns the choices and free text given for a set of questions into label lists, one per question,
 * or into nothing if a question was left without an answer.
 */
#include "tovrin-agent/transcript/items.h"

#include <algorithm>

#include "tovrin-base/text.h"

namespace tovrin_agent::chat {

std::optional<std::vector<std::vector<std::string>>> Reply::answers(
    const std::vector<QuestionPart>& parts, const std::vector<std::vector<std::size_t>>& chosen,
    const std::vector<std::string>& free_texts) {
  // Inputs of different lengths are cut to the shortest, so extra questions are not checked.
  const std::size_t count = std::min({parts.size(), chosen.size(), free_texts.size()});
  std::vector<std::vector<std::string>> result;
  result.reserve(count);
  for (std::size_t part_index = 0; part_index < count; ++part_index) {
    const std::vector<Choice>& options = parts[part_index].options;
    std::vector<std::string> answers;
    for (std::size_t option : chosen[part_index]) {
      if (option < options.size()) answers.push_back(options[option].label);
    }
    const std::string_view text = tovrin_base::trim_white_space(free_texts[part_index]);
    if (!text.empty()) answers.emplace_back(text);
    // An index past the options adds nothing, so a part with only such indices and blank text also
    // voids the whole reply.
    if (answers.empty()) return std::nullopt;
    result.push_back(std::move(answers));
  }
  return result;
}

}  // namespace tovrin_agent::chat
