/*
 * Lists the regular files below the docs folder of a worktree in a stable order that ignores case.
 * Repository::docs first makes sure that the folder exists under exactly that name and is no link,
 * then asks git for tracked files and for new ones that are not ignored. Paths that are repeated,
 * gone from the disk or reached through a link are dropped. The rest are sorted by keys from
 * sort_key, and the list is cut to a maximum.
 */
#include "tovrin-git/docs.h"

#include "text.h"
#include "tovrin-git/repository.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

namespace tovrin_git::docs {
namespace {

struct Component {
  std::string lower;                            // full Unicode lower case of the text
  std::string text;                             // the component as text (invalid UTF-8 replaced)
};

// Built once for each path before sorting, so the case conversion is not repeated in every
// comparison. The root and dot components are left out and have no influence on the order.
std::vector<Component> sort_key(const std::filesystem::path& path) {
  std::vector<Component> key;
  for (const std::filesystem::path& element : path) {
    const std::string& name = element.native();
    if (name.empty() || name == "/" || name == "." || name == "..") continue;
    Component component{.lower = {}, .text = text::lossy_utf8(name)};
    // The root locale gives the same order on every machine; under a Turkish one "I" would become
    // a dotless i.
    icu::UnicodeString::fromUTF8(component.text).toLower(icu::Locale::getRoot()).toUTF8String(component.lower);
    key.push_back(std::move(component));
  }
  return key;
}

std::weak_ordering compare_keys(const std::vector<Component>& a, const std::vector<Component>& b) {
  const std::size_t shared = std::min(a.size(), b.size());
  for (std::size_t index = 0; index < shared; ++index) {
    // The last component is the file itself. For docs/z.md and docs/a/b.md, index 1 is last only
    // for the first path, so z.md comes before the folder a.
    const bool a_last = index + 1 == a.size();
    const bool b_last = index + 1 == b.size();
    // At every level the files of a folder come before its subfolders, whatever their names.
    if (a_last != b_last) return a_last ? std::weak_ordering::less : std::weak_ordering::greater;
    if (const auto order = a[index].lower <=> b[index].lower; order != 0) return order;
    // README.md and readme.md are equal in lower case, so their exact text settles the order.
    if (const auto order = a[index].text <=> b[index].text; order != 0) return order;
  }
  // Keys of different length already part at the last shared component, so this decides only when
  // the keys are equal or one is empty.
  return a.size() <=> b.size();
}

}  // namespace

std::weak_ordering doc_order(const std::filesystem::path& a, const std::filesystem::path& b) {
  return compare_keys(sort_key(a), sort_key(b));
}

// Takes a path relative to root and tests each of its parent folders from the top down. lstat does
// not follow links, so a linked folder is not seen as a directory. A folder that cannot be
// examined also counts as linked; the last component is not tested.
bool in_linked_folder(const std::filesystem::path& root, const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return false;
  std::filesystem::path folder = root;
  for (const std::filesystem::path& component : parent) {
    folder /= component;
    struct stat entry {};
    if (::lstat(folder.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) return true;
  }
  return false;
}

}  // namespace tovrin_git::docs

namespace tovrin_git {

using docs::DocsFolder;

Result<DocsFolder> Repository::docs(const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  // The name must be exactly "docs", also on a file system that ignores case, so the entries
  // are read rather than the name looked up.
  DIR* folder = ::opendir(top_level_.c_str());
  if (folder == nullptr) return std::unexpected(Error::io_errno(errno));
  bool found = false;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::string_view(entry->d_name) == "docs") {
      found = true;
      break;
    }
  }
  ::closedir(folder);
  if (!found) return DocsFolder{.kind = DocsFolder::Kind::Missing, .files = {}, .total = 0};
  struct stat docs_entry {};
  if (::lstat((top_level_ / "docs").c_str(), &docs_entry) != 0) return std::unexpected(Error::io_errno(errno));
  if (!S_ISDIR(docs_entry.st_mode)) return DocsFolder{.kind = DocsFolder::Kind::NotFolder, .files = {}, .total = 0};

  auto output = run_checked({"--no-optional-locks", "ls-files", "-z", "--cached", "--others", "--exclude-standard", "--",
                             "docs/"},
                            "ls-files", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  std::vector<std::pair<std::vector<docs::Component>, std::filesystem::path>> keyed;
  // The views point into *output, which must stay unchanged while this set is in use.
  std::unordered_set<std::string_view> seen;    // an unmerged path comes once per index stage
  const std::string_view listing = *output;
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\0', start);
    // With -z each path ends in a zero byte and is not quoted; a last record without one runs to
    // the end.
    const std::string_view record = listing.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? listing.size() : end + 1;
    if (record.empty() || !seen.insert(record).second) continue;
    std::filesystem::path path{std::string(record)};
    struct stat file {};
    // The index still names files that were deleted from the disk, and it may hold symbolic links;
    // both are left out.
    if (::lstat((top_level_ / path).c_str(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
    if (docs::in_linked_folder(top_level_, path)) continue;
    auto key = docs::sort_key(path);
    keyed.emplace_back(std::move(key), std::move(path));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return docs::compare_keys(a.first, b.first) < 0; });
  // The total is taken before the cut, so a caller can tell that files were left out.
  DocsFolder listed{.kind = DocsFolder::Kind::Listed, .files = {}, .total = keyed.size()};
  const std::size_t kept = std::min(keyed.size(), DocsFolder::max_files);
  listed.files.reserve(kept);
  for (std::size_t index = 0; index < kept; ++index) listed.files.push_back(std::move(keyed[index].second));
  return listed;
}

}  // namespace tovrin_git
