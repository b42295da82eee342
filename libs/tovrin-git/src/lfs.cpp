/*
 * Runs Git LFS through the repository's git calls and turns its JSON file listing into LfsFile
 * values. Reading the status and each changing method first ask for the LFS version, so a git
 * without LFS is reported as its own error before any further step. The changing methods take
 * their write lock ahead of that question and keep it in a local until they return, while reading
 * the status takes none. Every step hands its error straight back, so no half-filled result
 * reaches the caller.
 */
#include "tovrin-git/lfs.h"

#include "tovrin-git/recovery.h"
#include "tovrin-git/remotes.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

#include "tovrin-base/json/value.h"
#include "tovrin-base/text.h"

#include <optional>

namespace tovrin_git::lfs {
namespace {

using tovrin_base::json::Value;

Error list_error() { return Error::invalid_output("LFS file list"); }

// A null pointer stands for a field the record did not have. There are no defaults: one missing or
// wrongly typed field rejects the record.
std::optional<LfsFile> read_values(const Value* name, const Value* oid, const Value* size, const Value* checkout) {
  if (name == nullptr || oid == nullptr || size == nullptr || checkout == nullptr) return std::nullopt;
  const std::string* name_text = name->if_string();
  const std::string* oid_text = oid->if_string();
  // A JSON integer may be held as unsigned or as signed, so both alternatives are tried. A signed
  // 120 becomes 120, a signed -1 rejects the record, and so does a value of another type.
  const auto* size_value = std::get_if<std::uint64_t>(&size->data());
  const auto* signed_size = std::get_if<std::int64_t>(&size->data());
  const bool* checkout_flag = std::get_if<bool>(&checkout->data());
  if (name_text == nullptr || oid_text == nullptr || checkout_flag == nullptr) return std::nullopt;
  std::uint64_t bytes = 0;
  if (size_value != nullptr) {
    bytes = *size_value;
  } else if (signed_size != nullptr && *signed_size >= 0) {
    bytes = static_cast<std::uint64_t>(*signed_size);
  } else {
    return std::nullopt;
  }
  return LfsFile{*name_text, *oid_text, bytes, *checkout_flag};
}

// Accepts a record as an array of exactly four values in the order name, oid, size, checkout, or
// as an object with those keys in any order. Other keys of an object are ignored.
std::optional<LfsFile> read_file_record(const Value& record) {
  if (const Value::Array* values = record.if_array()) {
    if (values->size() != 4) return std::nullopt;
    return read_values(&(*values)[0], &(*values)[1], &(*values)[2], &(*values)[3]);
  }
  const Value::Object* members = record.if_object();
  if (members == nullptr) return std::nullopt;
  // A slot stays null until its key is met. An object without "checkout" leaves fields[3] null,
  // which read_values rejects.
  const Value* fields[4] = {};
  constexpr std::string_view keys[4] = {"name", "oid", "size", "checkout"};
  for (const auto& member : *members) {
    for (int index = 0; index < 4; ++index) {
      if (member.key != keys[index]) continue;
      if (fields[index] != nullptr) return std::nullopt;     // given twice
      fields[index] = &member.value;
    }
  }
  return read_values(fields[0], fields[1], fields[2], fields[3]);
}

}  // namespace

// One bad record fails the whole list, so a caller never mistakes a partial list for a full one.
Result<std::vector<LfsFile>> parse_lfs_list(std::string_view text) {
  auto document = tovrin_base::json::parse(text);
  if (!document) return std::unexpected(list_error());
  const Value* files = nullptr;
  if (const Value::Array* values = document->if_array()) {
    // In the array form the single element takes the place of the value under "files". So [[]] is
    // an empty list, while [] is an error.
    if (values->size() != 1) return std::unexpected(list_error());
    files = &(*values)[0];
  } else if (const Value::Object* members = document->if_object()) {
    for (const auto& member : *members) {
      if (member.key != "files") continue;
      // The test is on the pointer, not on the value, so a second "files" key is refused even when
      // the first one held null.
      if (files != nullptr) return std::unexpected(list_error());
      files = &member.value;
    }
  } else {
    return std::unexpected(list_error());
  }
  std::vector<LfsFile> listed;
  // Both {} and {"files": null} mean that there are no LFS files, which is a valid answer.
  if (files == nullptr || files->is_null()) return listed;
  const Value::Array* records = files->if_array();
  if (records == nullptr) return std::unexpected(list_error());
  for (const Value& record : *records) {
    auto file = read_file_record(record);
    if (!file) return std::unexpected(list_error());
    listed.push_back(std::move(*file));
  }
  return listed;
}

}  // namespace tovrin_git::lfs

namespace tovrin_git {

Result<std::string> Repository::lfs_version(const Cancellation& cancel) const {
  auto output = run_checked({"lfs", "version"}, "read Git LFS version", cancel);
  if (!output) {
    // A missing LFS is recognised by git's English wording. process::Git sets LC_ALL to C for its
    // commands; under another locale the text could differ and the failure would pass as an
    // ordinary command error.
    if (output.error().kind() == Error::Kind::Command &&
        output.error().text().find("'lfs' is not a git command") != std::string::npos) {
      return std::unexpected(Error::lfs_unavailable());
    }
    return std::unexpected(std::move(output).error());
  }
  return text_line(std::move(*output));
}

Result<lfs::LfsStatus> Repository::lfs_status(const Cancellation& cancel) const {
  auto version = lfs_version(cancel);
  if (!version) return std::unexpected(std::move(version).error());
  lfs::LfsStatus status{std::move(*version), {}, false};
  // This calls git_ directly because a non-zero exit can be an answer here. With --local only the
  // repository's own configuration counts, not a filter set up for the user or the system.
  auto filter = git_.run_with_env(top_level_, {"config", "--local", "--get", "filter.lfs.process"}, {}, cancel);
  if (!filter) return std::unexpected(std::move(filter).error());
  // Exit code 1 from "config --get" means that the key is not set, so the flag stays false. Other
  // failures become errors in checked().
  if (!filter->status.exited_with(1)) {
    auto checked = std::move(*filter).checked("check repository LFS filters");
    if (!checked) return std::unexpected(std::move(checked).error());
    // A key set to an empty value prints just a newline; without this step it would count as
    // configured.
    if (!checked->empty() && checked->back() == '\n') checked->pop_back();
    status.filter_configured = !checked->empty();
  }
  auto listing = run_checked({"lfs", "ls-files", "--json"}, "read LFS files", cancel);
  if (!listing) return std::unexpected(std::move(listing).error());
  auto files = lfs::parse_lfs_list(*listing);
  if (!files) return std::unexpected(std::move(files).error());
  status.files = std::move(*files);
  return status;
}

// Writes with --local, the same scope lfs_status reads, so a successful call shows up there.
Result<void> Repository::enable_lfs(const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto version = lfs_version(cancel); !version) return std::unexpected(std::move(version).error());
  auto ran = run_checked({"lfs", "install", "--local"}, "configure repository LFS filters", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::set_lfs_tracking(std::string_view pattern, bool track, const Cancellation& cancel) const {
  // Trimming serves only this test; the pattern goes to git with its blanks. The explicit length 3
  // keeps the NUL in the set, as a plain literal would end at it. A NUL would cut the argument
  // short, and a line break would split the rule, since .gitattributes holds one per line.
  if (tovrin_base::trim_white_space(pattern).empty() ||
      pattern.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return std::unexpected(Error::invalid_lfs_pattern());
  }
  auto locks = write_lock::lock_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto version = lfs_version(cancel); !version) return std::unexpected(std::move(version).error());
  // The "--" keeps a pattern such as "-old.bin" from being read as an option.
  auto ran = run_checked({"lfs", track ? "track" : "untrack", "--", std::string(pattern)}, "update LFS tracking rules",
                         cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

// An absent or empty remote leaves the choice to Git LFS, though at least one remote must exist.
Result<void> Repository::pull_lfs(const std::optional<std::string>& remote, const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto version = lfs_version(cancel); !version) return std::unexpected(std::move(version).error());
  if (operation()) return std::unexpected(Error::operation_in_progress());
  auto listed = remotes(cancel);
  if (!listed) return std::unexpected(std::move(listed).error());
  if (listed->empty()) return std::unexpected(Error::no_remote());
  // process::Git puts --literal-pathspecs before the arguments it is given. The later option wins,
  // so this one lifts it for the pull, and it must stay ahead of "lfs" to be read by git itself.
  process::Arguments arguments = {"--no-literal-pathspecs", "lfs", "pull"};
  if (remote && !remote->empty()) {
    bool known = false;
    for (const remotes::Remote& candidate : *listed) known = known || candidate.name == *remote;
    if (!known) return std::unexpected(Error::no_remote());
    arguments.insert(arguments.end(), {"--", *remote});
  }
  // Made after the checks, so a refused pull leaves no recovery point behind, and before the
  // download, so a failure here stops the pull while the files are untouched.
  auto point = create_recovery_with("Git LFS 내려받기 전", std::nullopt, std::nullopt, cancel);
  if (!point) return std::unexpected(std::move(point).error());
  auto ran = network_run("download LFS objects", std::move(arguments), {}, process::Git::BatchMode::No, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

}  // namespace tovrin_git
