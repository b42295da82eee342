#pragma once

#include <filesystem>

namespace tovrin_git::docs_proposal {

// Whether a relative path lies inside the top-level "docs" folder: "docs" (exactly, case
// counts) followed by at least one plain name, and nothing but plain names. Purely lexical.
bool is_docs_path(const std::filesystem::path& path);

}  // namespace tovrin_git::docs_proposal
