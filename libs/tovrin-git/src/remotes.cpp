/*
 * Turns remote URLs into display text and commit links, and runs the git commands that manage
 * remotes, upstreams and the SSH key setting, transfer commits, and clone or create repositories.
 * Methods that change an existing repository hold a write lock while git runs, and those that act
 * on a named remote first look it up with require_remote. Fetch, pull and push meet in
 * network_run, which reads the SSH key setting afresh for each transfer. Listings pass through
 * text_lines, and each failed step returns its error at once, so later steps can rely on the
 * earlier ones.
 */
#include "tovrin-git/remotes.h"

#include "text.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

#include "tovrin-base/text.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tovrin_git::remotes {
namespace {

constexpr std::string_view github_host = "github.com";
constexpr std::string_view gitlab_host = "gitlab.com";

// Changes the letters A to Z only, whatever the locale, so bytes of non-ASCII text stay as they
// are.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The path from parse_url starts with "/" and is never empty: a URL without one gets "/". Query
// and fragment are not kept.
struct ParsedUrl {
  std::string scheme;
  std::string host;
  std::string path;
};

// The parts of an absolute URL that a commit link needs, as the WHATWG URL parser gives them:
// scheme and (for http and https) host in lower case, user information and port dropped.
std::optional<ParsedUrl> parse_url(std::string_view url) {
  url = text::trim_ascii(url);
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  ParsedUrl parsed;
  parsed.scheme = ascii_lower(url.substr(0, separator));
  const bool special = parsed.scheme == "http" || parsed.scheme == "https";
  std::string_view rest = url.substr(separator + 3);
  const std::size_t authority_end = rest.find_first_of(special ? "/?#\\" : "/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  // The last "@" is the divider, because the user information before it may hold an "@" of its
  // own.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  // A bracketed IPv6 address has colons of its own, so the cut at the last colon is for other
  // hosts only.
  if (!authority.starts_with('[')) {
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
      authority = authority.substr(0, colon);
    }
  }
  parsed.host = special ? ascii_lower(authority) : std::string(authority);
  const std::size_t path_end = tail.find_first_of("?#");
  parsed.path = std::string(tail.substr(0, path_end));
  if (special) std::replace(parsed.path.begin(), parsed.path.end(), '\\', '/');
  if (parsed.path.empty()) parsed.path = "/";
  return parsed;
}

}  // namespace

std::string display_url(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator != std::string_view::npos) {
    const std::size_t start = separator + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::string_view authority = url.substr(start, end == std::string_view::npos ? end : end - start);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
  }
  // The short SSH form: a user before the host, no "/" before the first ":".
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::string(url);
  const std::string_view before = url.substr(0, colon);
  const std::size_t at = before.rfind('@');
  // "git@host:a/b" becomes "host:a/b". A "/" before the colon marks a local path, so "./x@y:z"
  // comes back unchanged.
  if (at == std::string_view::npos || before.find('/') != std::string_view::npos) return std::string(url);
  return std::string(url.substr(at + 1));
}

// Checks the text only, not whether it names a reachable repository or has a known scheme, so
// local paths pass and git decides on the rest. Control characters matter because git's URL
// listing is read back line by line.
Result<void> check_remote_url(std::string_view url) {
  if (tovrin_base::trim_white_space(url).empty() || tovrin_base::has_control_character(url)) {
    return std::unexpected(Error::invalid_remote_url());
  }
  return {};
}

// Brings both URL forms to one ParsedUrl, trims the path to the repository name and builds the web
// address for the hosts it knows. Any other URL gives nullopt, which commit_link takes as a cue to
// try the next one.
std::optional<std::string> commit_link_for_url(std::string_view url, const history::ObjectId& commit) {
  std::optional<ParsedUrl> parsed;
  if (url.find("://") != std::string_view::npos) {
    parsed = parse_url(url);
  } else {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = url.substr(0, colon);
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
    std::string_view path = url.substr(colon + 1);
    while (path.starts_with('/')) path.remove_prefix(1);
    parsed = parse_url("ssh://" + std::string(host) + "/" + std::string(path));
  }
  if (!parsed) return std::nullopt;
  // Other schemes, such as "file", name no host with web pages.
  if (parsed->scheme != "ssh" && parsed->scheme != "git" && parsed->scheme != "http" && parsed->scheme != "https") {
    return std::nullopt;
  }
  if (parsed->host.empty()) return std::nullopt;
  std::string path = parsed->path;
  while (path.ends_with('/')) path.pop_back();
  // Trailing slashes had to go first: "/a/b.git/" becomes "/a/b.git" and then "/a/b".
  if (path.ends_with(".git")) path.resize(path.size() - 4);
  // Counts the non-empty parts between slashes, so a doubled slash adds nothing. For "/a/b" the
  // steps find an empty part at 0, then "a" and "b", which makes 2; min turns a missing slash into
  // the end of the path.
  std::size_t segments = 0;
  for (std::size_t index = 0; index < path.size();) {
    const std::size_t next = std::min(path.find('/', index), path.size());
    if (next > index) ++segments;
    index = next + 1;
  }
  // A GitHub repository is exactly owner and name. The link is https whatever scheme the remote
  // uses, and the port is gone since parse_url dropped it.
  if (parsed->host == github_host && segments == 2) {
    return "https://" + parsed->host + path + "/commit/" + commit.text();
  }
  // GitLab allows groups within groups, so a path such as "/group/sub/project" with three parts is
  // a repository too.
  if (parsed->host == gitlab_host && segments >= 2) {
    return "https://" + parsed->host + path + "/-/commit/" + commit.text();
  }
  return std::nullopt;
}

}  // namespace tovrin_git::remotes

namespace tovrin_git {
namespace {

// git's text output as lines: one final LF removed, UTF-8 required, a CR before each LF dropped.
Result<std::vector<std::string>> text_lines(std::string output) {
  auto text = text_line(std::move(output));
  if (!text) return std::unexpected(std::move(text).error());
  std::vector<std::string> lines;
  // Empty output means no lines; without this the loop would yield one empty line, which remotes
  // would take for a remote with no name.
  if (text->empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text->find('\n', start);
    std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only a line that an LF ends loses its CR, so "a\r\nb\r" gives "a" and "b\r".
    if (end != std::string::npos && line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

Error empty_path_error() {
  return Error::io(std::make_error_code(std::errc::invalid_argument), "cannot make an empty path absolute");
}

// An empty path is refused first, because std::filesystem::absolute need not report an error for
// one and could hand back the current directory.
Result<std::filesystem::path> absolute_path(const std::filesystem::path& path) {
  if (path.empty()) return std::unexpected(empty_path_error());
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::unexpected(Error::io(error));
  return absolute;
}

}  // namespace

// Adds a cancellation test before git is started at all. The label comes first here but second in
// run_checked, so mind the order when swapping one for the other.
Result<std::string> Repository::remote_run(std::string_view label, process::Arguments arguments,
                                           const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  return run_checked(std::move(arguments), label, cancel);
}

// Asks git for the names, then runs it twice more per name for the fetch and push URLs; one
// failure discards the whole list. The URLs have been through display_url, so they are for showing
// and linking: written back with set_remote_url they would lose their user information.
Result<std::vector<remotes::Remote>> Repository::remotes(const Cancellation& cancel) const {
  auto listing = remote_run("remote", {"remote"}, cancel);
  if (!listing) return std::unexpected(std::move(listing).error());
  auto names = text_lines(std::move(*listing));
  if (!names) return std::unexpected(std::move(names).error());
  std::vector<remotes::Remote> found;
  for (std::string& name : *names) {
    auto fetch_output = remote_run("remote get-url", {"remote", "get-url", "--all", "--", name}, cancel);
    if (!fetch_output) return std::unexpected(std::move(fetch_output).error());
    auto fetch_urls = text_lines(std::move(*fetch_output));
    if (!fetch_urls) return std::unexpected(std::move(fetch_urls).error());
    auto push_output = remote_run("remote get-url", {"remote", "get-url", "--all", "--push", "--", name}, cancel);
    if (!push_output) return std::unexpected(std::move(push_output).error());
    auto push_urls = text_lines(std::move(*push_output));
    if (!push_urls) return std::unexpected(std::move(push_urls).error());
    // The name is moved only now, since both get-url runs above still needed it.
    remotes::Remote remote{std::move(name), {}, {}};
    for (const std::string& url : *fetch_urls) remote.fetch_urls.push_back(remotes::display_url(url));
    for (const std::string& url : *push_urls) remote.push_urls.push_back(remotes::display_url(url));
    found.push_back(std::move(remote));
  }
  return found;
}

// A leading "-" is refused here because remove_remote passes the name without a "--" before it.
// The rest is left to git's ref check under refs/remotes/, where the remote's tracking branches
// live.
Result<void> Repository::check_remote_name(std::string_view name, const Cancellation& cancel) const {
  if (name.empty() || name.starts_with('-')) return std::unexpected(Error::invalid_reference());
  return check_ref("refs/remotes/" + std::string(name), cancel);
}

// Succeeds only on an exact, case-sensitive match with a configured name. It keeps fetch and push
// from passing on an unknown name, which git would try as a path or URL. Reading the names alone
// takes one git run, where remotes needs more.
Result<void> Repository::require_remote(std::string_view name, const Cancellation& cancel) const {
  auto listing = remote_run("remote", {"remote"}, cancel);
  if (!listing) return std::unexpected(std::move(listing).error());
  auto names = text_lines(std::move(*listing));
  if (!names) return std::unexpected(std::move(names).error());
  if (std::find(names->begin(), names->end(), name) == names->end()) return std::unexpected(Error::no_remote());
  return {};
}

// The checks change nothing and so run before the lock is taken. There is no require_remote here,
// as the name should be new; git itself refuses one that exists.
Result<void> Repository::add_remote(std::string_view name, std::string_view url, const Cancellation& cancel) const {
  if (auto checked = remotes::check_remote_url(url); !checked) return checked;
  if (auto checked = check_remote_name(name, cancel); !checked) return checked;
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto ran = remote_run("remote add", {"remote", "add", "--", std::string(name), std::string(url)}, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::remove_remote(std::string_view name, const Cancellation& cancel) const {
  if (auto checked = check_remote_name(name, cancel); !checked) return checked;
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  // Looked up after the lock is taken, so another holder of the same lock cannot remove the remote
  // between this test and the command.
  if (auto known = require_remote(name, cancel); !known) return known;
  auto ran = remote_run("remote remove", {"remote", "remove", std::string(name)}, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::set_remote_url(std::string_view name, std::string_view url, const Cancellation& cancel) const {
  if (auto checked = remotes::check_remote_url(url); !checked) return checked;
  if (auto checked = check_remote_name(name, cancel); !checked) return checked;
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto known = require_remote(name, cancel); !known) return known;
  // Without "--push" or an old URL to match, git replaces the first fetch URL and leaves any
  // further ones in place.
  auto ran = remote_run("remote set-url", {"remote", "set-url", "--", std::string(name), std::string(url)}, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

// Reads the branch that HEAD names, which works even before its first commit. Exit status 1 is how
// a quiet symbolic-ref reports a HEAD that names no ref, so the status is examined before checked
// can turn it into a general failure.
Result<remotes::BranchName> Repository::current_branch(const Cancellation& cancel) const {
  auto output = git_.run_with_env(top_level_, {"symbolic-ref", "--quiet", "HEAD"}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (output->status.exited_with(1)) return std::unexpected(Error::detached_head());
  auto checked = std::move(*output).checked("symbolic-ref");
  if (!checked) return std::unexpected(std::move(checked).error());
  auto line = text_line(std::move(*checked));
  if (!line) return std::unexpected(std::move(line).error());
  constexpr std::string_view prefix = "refs/heads/";
  if (!line->starts_with(prefix)) return std::unexpected(Error::invalid_output("local branch"));
  // Copied out before the full line is moved into the result. "refs/heads/main" gives "main" as
  // the short name.
  std::string short_name = line->substr(prefix.size());
  return remotes::BranchName{std::move(*line), std::move(short_name)};
}

// Reads branch.<name>.remote and branch.<name>.merge in that order. A key that is absent or empty
// means missing_upstream, so half a configuration counts as none.
Result<remotes::Upstream> Repository::upstream(std::string_view branch, const Cancellation& cancel) const {
  std::string values[2];
  const char* keys[2] = {"remote", "merge"};
  for (int index = 0; index < 2; ++index) {
    const std::string key = "branch." + std::string(branch) + "." + keys[index];
    auto value = config_value(key, "config", cancel);
    if (!value) return std::unexpected(std::move(value).error());
    if (!*value || (*value)->empty()) return std::unexpected(Error::missing_upstream());
    values[index] = std::move(**value);
  }
  // The merge value is a full ref name on the remote's side. push uses it as the destination, so
  // it has to pass the ref check first.
  if (auto checked = check_ref(values[1], cancel); !checked) return std::unexpected(std::move(checked).error());
  return remotes::Upstream{std::move(values[0]), std::move(values[1])};
}

Result<void> Repository::set_upstream(std::string_view remote, std::string_view branch, const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto known = require_remote(remote, cancel); !known) return known;
  // git applies the upstream to the current branch, so a detached HEAD is reported here; the
  // branch name itself is not needed.
  if (auto current = current_branch(cancel); !current) return std::unexpected(std::move(current).error());
  const std::string full = "refs/remotes/" + std::string(remote) + "/" + std::string(branch);
  if (auto checked = check_ref(full, cancel); !checked) return checked;
  auto exists = git_.run_with_env(top_level_, {"show-ref", "--verify", "--quiet", full}, {}, cancel);
  if (!exists) return std::unexpected(std::move(exists).error());
  // The tracking ref must already exist locally, so a branch that was never fetched ends here. The
  // full ref name is used throughout so that a local branch called "origin/main" cannot be
  // mistaken for it.
  if (!exists->status.success()) return std::unexpected(Error::missing_upstream());
  auto ran = run_checked({"branch", "--set-upstream-to=" + full}, "branch set-upstream", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

// Tries the fetch URLs of "origin" first and then those of the other remotes in git's order, which
// the stable partition keeps. The first URL that gives a link wins; whether that remote has the
// commit is not asked.
Result<std::string> Repository::commit_link(const history::ObjectId& commit, const Cancellation& cancel) const {
  auto listing = remotes(cancel);
  if (!listing) return std::unexpected(std::move(listing).error());
  if (listing->empty()) return std::unexpected(Error::no_commit_link());
  std::stable_partition(listing->begin(), listing->end(), [](const remotes::Remote& r) { return r.name == "origin"; });
  for (const remotes::Remote& remote : *listing) {
    for (const std::string& url : remote.fetch_urls) {
      if (auto link = remotes::commit_link_for_url(url, commit)) return std::move(*link);
    }
  }
  return std::unexpected(Error::no_commit_link());
}

// Resolves the SSH key before starting git, so a malformed setting fails without a transfer. No
// setting is no error: the empty optional is passed on.
Result<std::string> Repository::network_run(std::string_view label, process::Arguments arguments,
                                            const process::Environment& environment, process::Git::BatchMode batch,
                                            const Cancellation& cancel) const {
  auto key = ssh_identity(cancel);
  if (!key) return std::unexpected(std::move(key).error());
  auto output = git_.run_network(top_level_, std::move(arguments), environment, *key, batch, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return std::move(*output).checked(label);
}

Result<std::optional<std::filesystem::path>> Repository::ssh_identity(const Cancellation& cancel) const {
  // "--null" ends the value with a NUL instead of an LF, so a path that contains a line break
  // survives. Exit status 1 means the key is not set.
  auto output =
      git_.run_with_env(top_level_, {"config", "--local", "--null", "--get", "tovrin.sshIdentity"}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (output->status.exited_with(1)) return std::optional<std::filesystem::path>();
  auto checked = std::move(*output).checked("read SSH identity");
  if (!checked) return std::unexpected(std::move(checked).error());
  // A value without its closing NUL is refused as incomplete. With only the NUL the path is empty,
  // which is refused after the pop.
  if (checked->empty() || checked->back() != '\0') return std::unexpected(Error::invalid_output("SSH identity path"));
  checked->pop_back();
  if (checked->empty()) return std::unexpected(Error::invalid_output("empty file path"));
  std::filesystem::path key(std::move(*checked));
  // A relative path would depend on the directory the process runs in.
  if (!key.is_absolute()) return std::unexpected(Error::invalid_ssh_identity());
  return std::optional<std::filesystem::path>(std::move(key));
}

// Stores the key path, or removes the setting when key is empty. The setting is local to this
// repository, which is also the only place ssh_identity looks.
Result<void> Repository::set_ssh_identity(const std::optional<std::filesystem::path>& key,
                                          const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (key) {
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // being a regular file.
    if (!key->is_absolute() || !std::filesystem::is_regular_file(*key, error)) {
      return std::unexpected(Error::invalid_ssh_identity());
    }
    // "--replace-all" leaves a single value even where the key was set several times.
    auto ran = run_checked({"config", "--local", "--replace-all", "tovrin.sshIdentity", key->native()},
                           "configure SSH identity", cancel);
    if (!ran) return std::unexpected(std::move(ran).error());
    return {};
  }
  auto output = git_.run_with_env(top_level_, {"config", "--local", "--unset-all", "tovrin.sshIdentity"}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (output->status.exited_with(5)) return {};     // nothing was set
  auto checked = std::move(*output).checked("configure SSH identity");
  if (!checked) return std::unexpected(std::move(checked).error());
  return {};
}

Result<void> Repository::fetch_with(const std::optional<std::string>& remote, bool background,
                                    const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  process::Arguments arguments;
  // "-c" options belong to git itself and must stand before the subcommand, so the list is started
  // here and "fetch" is appended afterwards.
  if (background) arguments = {"-c", "core.askPass=", "-c", "credential.interactive=false"};
  arguments.emplace_back("fetch");
  if (remote) {
    if (auto known = require_remote(*remote, cancel); !known) return known;
    arguments.emplace_back("--");
    arguments.push_back(*remote);
  } else {
    auto listing = remote_run("remote", {"remote"}, cancel);
    if (!listing) return std::unexpected(std::move(listing).error());
    // With no remotes "fetch --all" would have nothing to do and still succeed, so the empty
    // listing is made an error.
    if (listing->empty()) return std::unexpected(Error::no_remote());
    arguments.emplace_back("--all");
  }
  // An unattended fetch never waits for a password, a passphrase or any other prompt.
  const process::Environment environment =
      background ? process::Environment{{"GIT_ASKPASS", ""}, {"GCM_INTERACTIVE", "never"}, {"SSH_ASKPASS_REQUIRE", "never"}}
                 : process::Environment{};
  // Batch mode goes with the environment above: both are set for a background fetch and neither
  // for one the user started.
  auto ran = network_run("fetch", std::move(arguments), environment,
                         background ? process::Git::BatchMode::Yes : process::Git::BatchMode::No, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::fetch(const std::optional<std::string>& remote, const Cancellation& cancel) const {
  return fetch_with(remote, false, cancel);
}

Result<void> Repository::fetch_in_background(const Cancellation& cancel) const {
  return fetch_with(std::nullopt, true, cancel);
}

// The upstream is looked up only so that a missing one gets its own error; git reads the same
// configuration again. "--ff-only" makes git refuse when the branches have diverged, and
// "--no-rebase" overrides a configured rebase.
Result<void> Repository::pull(const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto branch = current_branch(cancel);
  if (!branch) return std::unexpected(std::move(branch).error());
  if (auto tracked = upstream(branch->short_name, cancel); !tracked) return std::unexpected(std::move(tracked).error());
  auto ran = network_run("pull", {"pull", "--ff-only", "--no-rebase"}, {}, process::Git::BatchMode::No, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

// With a target, the current branch goes to the same full name on that remote. Without one, the
// configured upstream supplies both remote and destination, which may differ in name, as in
// "refs/heads/work:refs/heads/main".
Result<void> Repository::push(const std::optional<remotes::PushTarget>& target, const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto branch = current_branch(cancel);
  if (!branch) return std::unexpected(std::move(branch).error());
  std::string remote;
  std::string destination;
  bool set_upstream = false;
  if (target) {
    remote = target->remote;
    destination = branch->full;
    set_upstream = target->set_upstream;
  } else {
    auto tracked = upstream(branch->short_name, cancel);
    if (!tracked) return std::unexpected(std::move(tracked).error());
    remote = std::move(tracked->remote);
    destination = std::move(tracked->merge);
  }
  // Applies to both sources of the name, since a configured upstream can outlive its remote. It
  // must come before the name is moved into the arguments.
  if (auto known = require_remote(remote, cancel); !known) return known;
  process::Arguments arguments = {"push", "--no-force"};
  if (set_upstream) arguments.emplace_back("--set-upstream");
  arguments.emplace_back("--");
  arguments.push_back(std::move(remote));
  // Full names on both sides leave nothing to push.default or to a tag that shares the branch's
  // name.
  arguments.push_back(branch->full + ":" + destination);
  auto ran = network_run("push", std::move(arguments), {}, process::Git::BatchMode::No, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

}  // namespace tovrin_git

namespace tovrin_git::process {

// Clones and then opens the result, so success means that the new folder opened as a repository.
// No repository exists beforehand to hold tovrin.sshIdentity, so this calls run and not
// network_run.
Result<Repository> Git::clone_into(std::string_view url, const std::filesystem::path& destination,
                                   const Cancellation& cancel) const {
  if (auto checked = remotes::check_remote_url(url); !checked) return std::unexpected(std::move(checked).error());
  auto absolute = absolute_path(destination);
  if (!absolute) return std::unexpected(std::move(absolute).error());
  std::optional<std::filesystem::path> parent;
  // git runs in the folder that is to hold the clone: "/work/app" gives "/work". A bare root has
  // no relative part and so no parent. The destination is made absolute first, as a relative one
  // would be resolved against that folder.
  if (absolute->has_relative_path()) parent = absolute->parent_path();
  auto output = run(parent, {"clone", "--", std::string(url), absolute->native()}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (auto checked = std::move(*output).checked("clone"); !checked) return std::unexpected(std::move(checked).error());
  return Repository::open(*this, *absolute, cancel);
}

// Creates the repository and opens it by its absolute path. On a folder that already is a
// repository, git init keeps the existing history and current branch, so this then amounts to
// opening it.
Result<Repository> Git::init(const std::filesystem::path& folder, const Cancellation& cancel) const {
  auto absolute = absolute_path(folder);
  if (!absolute) return std::unexpected(std::move(absolute).error());
  // "main" whatever git's own default-branch setting says.
  auto output = run(std::nullopt, {"init", "--initial-branch=main", "--", absolute->native()}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (auto checked = std::move(*output).checked("init"); !checked) return std::unexpected(std::move(checked).error());
  return Repository::open(*this, *absolute, cancel);
}

}  // namespace tovrin_git::process
