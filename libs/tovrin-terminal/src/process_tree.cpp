#include "tovrin-terminal/process_tree.h"

#include "tovrin-base/process_table.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unordered_map>

// How membership is decided:
//   known sessions   the root's own, and every session met on a live descendant of the root or of
//                    a member (never the app's own session, never session 1)
//   members          live processes of the known sessions, and live descendants of the root and
//                    of members, whatever their session
// Zombies are never members: they have ended, no signal reaches them, and where the process that
// adopts orphans never reaps they stay for good, so counting them would hold `end` for its whole
// second. A zombie's session is still learnt, since live processes may remain in it.
// A session is learnt while the process that started it is still a descendant, so that after it
// is re-parented to init it is still reached through its session. Every membership and every
// signal is tied to a start time, so a reused pid is never taken for a member.
//
// One listing of the system's processes serves a whole pass: descendants are found through the
// parents it records instead of asking for each process's children.

namespace tovrin_terminal::process_tree {

namespace {

using tovrin_base::ProcessInfo;

// A listing of the system's processes, indexed for the lookups of one pass.
class Snapshot {
 public:
  Snapshot() : infos_(tovrin_base::list_processes()) {
    for (std::size_t index = 0; index < infos_.size(); ++index) {
      by_pid_.emplace(infos_[index].pid, index);
      children_[infos_[index].parent_pid].push_back(infos_[index].pid);
    }
  }

  const std::vector<ProcessInfo>& all() const { return infos_; }
  const ProcessInfo* find(std::int32_t pid) const {
    auto found = by_pid_.find(pid);
    return found == by_pid_.end() ? nullptr : &infos_[found->second];
  }
  const std::vector<std::int32_t>& children(std::int32_t pid) const {
    static const std::vector<std::int32_t> none;
    auto found = children_.find(pid);
    return found == children_.end() ? none : found->second;
  }

 private:
  std::vector<ProcessInfo> infos_;
  std::unordered_map<std::int32_t, std::size_t> by_pid_;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> children_;
};

std::int32_t own_session() { return static_cast<std::int32_t>(::getsid(0)); }

bool is_known(const std::vector<Session>& sessions, std::int32_t sid) {
  return std::any_of(sessions.begin(), sessions.end(), [sid](const Session& session) { return session.sid == sid; });
}

// A session worth learning: a real one, not the app's own and not init's.
bool is_foreign_session(std::int32_t sid, std::int32_t own) { return sid > 0 && sid != own && sid != 1; }

}  // namespace

std::optional<std::uint64_t> start_time(std::int32_t pid) {
  const auto info = tovrin_base::read_process(pid);
  if (!info || info->zombie) return std::nullopt;
  return info->start_ticks;
}

std::vector<std::int32_t> children(std::int32_t pid) {
#if defined(__linux__)
  // Linux keeps each thread's children in /proc: reading the process's few files costs far less
  // than listing the whole system, which `observe` would otherwise do at every poll.
  std::error_code error;
  const std::filesystem::path tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
  std::vector<std::int32_t> out;
  bool listed = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream file(task.path() / "children");
    if (!file) continue;
    listed = true;
    for (std::int32_t child = 0; file >> child;) out.push_back(child);
  }
  if (listed) return out;
#endif
  std::vector<std::int32_t> out_of_listing;
  for (const ProcessInfo& info : tovrin_base::list_processes())
    if (info.parent_pid == pid) out_of_listing.push_back(info.pid);
  return out_of_listing;
}

std::vector<std::int32_t> processes() {
  std::vector<std::int32_t> out;
  for (const ProcessInfo& info : tovrin_base::list_processes()) out.push_back(info.pid);
  return out;
}

Tree::Tree(std::int32_t pid)
    : root_(pid), root_start_(start_time(pid)), sessions_{Session{.start = root_start_, .sid = pid}},
      listed_at_(Clock::now()) {}

void Tree::forget_reused() {
  const auto now = Clock::now();
  const bool stale = std::chrono::floor<std::chrono::seconds>(now - listed_at_) > std::chrono::seconds(4);
  listed_at_ = now;
  std::erase_if(sessions_, [stale](const Session& session) {
    const auto leader = start_time(session.sid);
    if (stale) return !(leader && session.start && *session.start == *leader);
    // Within the window a dead leader's session stays; only a pid given to another process goes.
    return leader && (!session.start || *session.start != *leader);
  });
}

void Tree::learn(std::int32_t sid) { sessions_.push_back(Session{.start = start_time(sid), .sid = sid}); }

std::vector<Member> Tree::members() {
  forget_reused();
  const std::int32_t own = own_session();
  for (;;) {
    const std::size_t known_count = sessions_.size();
    const Snapshot snapshot;
    std::vector<Member> members;
    for (const ProcessInfo& info : snapshot.all()) {
      if (info.pid == root_ || info.zombie || info.session_id <= 0 || !is_known(sessions_, info.session_id))
        continue;
      members.push_back(Member{.start = info.start_ticks, .pid = info.pid});
    }

    std::vector<std::int32_t> stack;
    const ProcessInfo* root = snapshot.find(root_);
    if (root != nullptr && root_start_ && root->start_ticks == *root_start_) stack = snapshot.children(root_);
    for (const Member& member : members) {
      const auto& below = snapshot.children(member.pid);
      stack.insert(stack.end(), below.begin(), below.end());
    }

    while (!stack.empty()) {
      const std::int32_t pid = stack.back();
      stack.pop_back();
      const ProcessInfo* info = snapshot.find(pid);
      if (info == nullptr) continue;
      if (is_foreign_session(info->session_id, own) && !is_known(sessions_, info->session_id)) learn(info->session_id);
      if (info->zombie) continue;                 // ended, and its children went to a reaper
      const Member member{.start = info->start_ticks, .pid = pid};
      if (std::find(members.begin(), members.end(), member) != members.end()) continue;
      members.push_back(member);
      const auto& below = snapshot.children(pid);
      stack.insert(stack.end(), below.begin(), below.end());
    }

    // A session learnt in this pass may hold processes the pass did not reach yet.
    if (sessions_.size() == known_count) return members;
  }
}

void Tree::observe() {
  const std::int32_t own = own_session();
  if (root_start_ && start_time(root_) == root_start_) {
    for (std::int32_t child : children(root_)) {
      const auto info = tovrin_base::read_process(child);
      if (info && is_foreign_session(info->session_id, own) && !is_known(sessions_, info->session_id))
        learn(info->session_id);
    }
  }

  const auto now = Clock::now();
  if (scanned_at_ && std::chrono::floor<std::chrono::seconds>(now - *scanned_at_) < std::chrono::seconds(1)) return;
  scanned_at_ = now;
  sweep();
  std::vector<std::int32_t> live;
  for (const ProcessInfo& info : tovrin_base::list_processes())
    if (info.session_id > 0 && !info.zombie) live.push_back(info.session_id);
  std::erase_if(sessions_, [&](const Session& session) {
    return session.sid != root_ && std::find(live.begin(), live.end(), session.sid) == live.end();
  });
}

void Tree::sweep() { (void)members(); }

void Tree::end() {
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  for (;;) {
    const std::vector<Member> members = this->members();
    if (members.empty() || Clock::now() >= deadline) return;
    for (const Member& member : members) {
      const ProcessInfo remembered{.pid = member.pid, .start_ticks = member.start};
      if (tovrin_base::is_same_process(remembered)) ::kill(member.pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace tovrin_terminal::process_tree
