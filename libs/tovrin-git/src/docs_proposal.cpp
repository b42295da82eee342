#include "tovrin-git/docs_proposal.h"

#include <string>

namespace tovrin_git::docs_proposal {

bool is_docs_path(const std::filesystem::path& path) {
  if (path.has_root_name() || path.has_root_directory()) return false;
  std::size_t index = 0;
  for (auto component = path.begin(); component != path.end(); ++component, ++index) {
    const std::string& name = component->native();
    // A trailing separator gives one empty last element; it names nothing.
    if (name.empty() && std::next(component) == path.end()) break;
    if (name.empty() || name == "." || name == "..") return false;
    if (index == 0 && name != "docs") return false;
  }
  return index >= 2;
}

}  // namespace tovrin_git::docs_proposal
