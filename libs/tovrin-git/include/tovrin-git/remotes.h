#pragma once

#include "tovrin-git/error.h"
#include "tovrin-git/history.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Remotes, upstreams and the web link of a commit; the transfers (fetch, pull, push) and the
// repository's SSH key setting; clone and init. The Repository methods are declared in
// repository.h; clone and init are methods of process::Git.
namespace tovrin_git::remotes {

// One configured remote, its URLs in git's order as shown to the user: a user name or password
// in a URL is left out (the stored remote keeps it).
struct Remote {
  std::string name;
  std::vector<std::string> fetch_urls;
  std::vector<std::string> push_urls;       // git reports the fetch URL when no push URL is set

  friend bool operator==(const Remote&, const Remote&) = default;
};

// Where `push` sends the current branch: the branch of the same name on `remote`.
struct PushTarget {
  std::string remote;
  bool set_upstream = false;
};

struct BranchName {
  std::string full;                             // "refs/heads/" and the short name
  std::string short_name;
};

struct Upstream {
  std::string remote;
  std::string merge;                            // a full reference name on the remote
};

// The URL with the user name and password of its authority (or the user of the short SSH form
// "user@host:path") left out, for showing; otherwise unchanged.
std::string display_url(std::string_view url);

// Not empty after trimming white space, and no control character; the URL itself stays untrimmed.
// InvalidRemoteUrl otherwise.
[[nodiscard]] Result<void> check_remote_url(std::string_view url);

// The browser link of the commit on the public GitHub or GitLab web host of one remote URL, or
// none. User names, passwords and ports never reach the link.
std::optional<std::string> commit_link_for_url(std::string_view url, const history::ObjectId& commit);

}  // namespace tovrin_git::remotes
