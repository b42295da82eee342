/*
 * Checks how git's output becomes commits, ids, references and pages of history. Two tests feed
 * hand-made bytes to the parsers; the others build a temporary repository through repo_, open a
 * Repository handle on it and compare the answers with the ids that repo_.commit returned. Calls
 * on the handle give either a value or an Error, whose kind or operation the failure cases check.
 * A history is a stream with a position: each page call continues where the last one stopped,
 * newest commit first, and an empty page marks the end.
 */
#include "tovrin-git/history.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::history::Commit;
using tovrin_git::history::ObjectId;
using tovrin_git::history::ReferenceKind;
using tovrin_git::process::Git;
using Kind = Error::Kind;
using tovrin_git_test::TempRepository;
using tovrin_git_test::line;
constexpr auto id = &tovrin_git_test::object_id;

// Reduces commits to their hex ids, in the same order, so they compare directly with the strings
// that repo_.commit returns.
std::vector<std::string> ids(const std::vector<Commit>& commits) {
  std::vector<std::string> texts;
  for (const Commit& commit : commits) texts.push_back(commit.id.text());
  return texts;
}

class History : public tovrin_git_test::RepositoryTest {};

// Upper-case input is folded to lower case, so two spellings of one id compare equal. The refused
// inputs sit right at the limits: 39 and 41 digits lie either side of 40, and 'g' is the first
// letter that is not a hex digit.
TEST(ObjectIdTest, AcceptsFortyOrSixtyFourDigitsAndLowerCases) {
  EXPECT_EQ(ObjectId::from_str(std::string(40, 'A')).value().text(), std::string(40, 'a'));
  EXPECT_TRUE(ObjectId::from_str(std::string(64, '0')));
  for (const std::string& bad : {std::string(39, 'a'), std::string(41, 'a'), std::string(40, 'g'), std::string()}) {
    auto parsed = ObjectId::from_str(bad);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().operation(), "object id");
  }
}

TEST(RecordHelpers, NulFieldsAndParseCommit) {
  EXPECT_TRUE(tovrin_git::history::nul_fields("").empty());
  // The length is given because a plain C string would end at the first NUL. Each NUL closes a
  // field: the doubled one yields an empty field, while the last one adds nothing after "b".
  EXPECT_EQ(tovrin_git::history::nul_fields(std::string_view("a\0\0b\0", 5)),
            (std::vector<std::string_view>{"a", "", "b"}));
  const std::string a(40, 'a');
  const std::string b(40, 'B');
  // Field order is id, parents, author name, e-mail, date, subject, each closed by a NUL. The
  // string must stay a named local, because the fields are views into it.
  const std::string record = a + '\0' + a + "  " + b + '\0' + "N\xff" + '\0' + "e@x" + '\0' + "2024-01-01T00:00:00+09:00" +
                             '\0' + "subject" + '\0';
  tovrin_git::history::Fields fields(tovrin_git::history::nul_fields(record));
  auto commit = tovrin_git::history::parse_commit(fields);
  ASSERT_TRUE(commit) << commit.error().message();
  EXPECT_EQ(ids({*commit}), std::vector<std::string>{a});
  ASSERT_EQ(commit->parents.size(), 2u);                 // two spaces in a row give no empty id
  EXPECT_EQ(commit->parents[1].text(), std::string(40, 'b'));
  // The byte 0xFF can never occur in UTF-8, so it turns into U+FFFD, which is EF BF BD in UTF-8,
  // and the rest of the name is kept.
  EXPECT_EQ(commit->author_name, "N\xEF\xBF\xBD");
  // An id, an empty parent list and a name, then nothing: the record runs out before the e-mail.
  // It must be an error, not a commit with blank fields.
  const std::string short_record = a + '\0' + '\0' + "name";
  tovrin_git::history::Fields short_fields(tovrin_git::history::nul_fields(short_record));
  auto incomplete = tovrin_git::history::parse_commit(short_fields);
  ASSERT_FALSE(incomplete);
  EXPECT_EQ(incomplete.error().operation(), "Git record fields");
}

TEST_F(History, PagesEndWithAnEmptyPageAtAnExactMultiple) {
  std::vector<std::string> made;
  for (int index = 0; index < 6; ++index) made.push_back(repo_.commit("commit " + std::to_string(index)));
  const Repository repository = open();
  auto history = repository.head_history(Cancellation{});
  ASSERT_TRUE(history) << history.error().message();
  std::vector<std::string> seen;
  // Two pages of 3 use up all 6 commits. A full page cannot show that the end was reached, so a
  // reader needs one more call, and that call must succeed with no commits.
  for (int page_index = 0; page_index < 2; ++page_index) {
    auto page = history->page(3);
    ASSERT_TRUE(page) << page.error().message();
    ASSERT_EQ(page->size(), 3u);
    for (const std::string& text : ids(*page)) seen.push_back(text);
  }
  auto last = history->page(3);
  ASSERT_TRUE(last) << last.error().message();
  EXPECT_TRUE(last->empty());
  // Reading past the end stays an empty success however often it is repeated.
  EXPECT_TRUE(history->page(3).value().empty());
  // The ids were collected oldest first and history runs newest first, hence the reversed range.
  EXPECT_EQ(seen, std::vector<std::string>(made.rbegin(), made.rend()));
}

TEST_F(History, CommitsCarryParentsAuthorsAndDates) {
  // The date has its own offset so that the check below can show it comes back as written, with
  // +09:00, not converted to UTC or local time.
  const std::string root = repo_.commit("root", {{"a", "1"}}, "2024-03-04T05:06:07+09:00");
  repo_.git({"checkout", "-q", "-b", "side"});
  const std::string side = repo_.commit("side", {{"b", "2"}});
  repo_.git({"checkout", "-q", "main"});
  // Main gets its own commit after the branch point, so the merge joins two diverged lines. That
  // makes four commits: merge, main, side and root.
  const std::string main = repo_.commit("main", {{"c", "3"}});
  repo_.git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
  const std::string merge = line(repo_.git({"rev-parse", "HEAD"}));
  auto page = open().head_history(Cancellation{}).value().page(10);
  ASSERT_TRUE(page) << page.error().message();
  ASSERT_EQ(page->size(), 4u);
  // Only the two ends of the page are checked by position; the test does not depend on the order
  // of the side and main commits between them.
  EXPECT_EQ(page->front().id.text(), merge);
  ASSERT_EQ(page->front().parents.size(), 2u);
  // Parent order carries meaning in git: first the branch that was merged into, then the one
  // merged in.
  EXPECT_EQ(page->front().parents[0].text(), main);
  EXPECT_EQ(page->front().parents[1].text(), side);
  const Commit& first = page->back();
  EXPECT_EQ(first.id.text(), root);
  EXPECT_TRUE(first.parents.empty());
  EXPECT_EQ(first.author_name, "Test Author");
  EXPECT_EQ(first.author_email, "author@example.com");
  EXPECT_EQ(first.date, "2024-03-04T05:06:07+09:00");
  EXPECT_EQ(first.subject, "root");
}

TEST_F(History, InvalidUtf8InAnAuthorIsReplacedNotRejected) {
  // Written as a raw object: git's own commit command would re-encode the bytes.
  const std::string tree = line(repo_.git({"hash-object", "-w", "-t", "tree", "/dev/null"}));
  repo_.write("raw-commit", "tree " + tree + "\nauthor Bad\xff Name <a@example.com> 1700000000 +0000\n" +
                                "committer C <c@example.com> 1700000000 +0000\n\nsubject \xfe\n");
  const std::string commit = line(repo_.git({"hash-object", "-w", "-t", "commit", "raw-commit"}));
  // hash-object stores the commit but no reference points to it. Moving main makes it the commit
  // that HEAD resolves to.
  repo_.git({"update-ref", "refs/heads/main", commit});
  auto page = open().head_history(Cancellation{}).value().page(1);
  ASSERT_TRUE(page) << page.error().message();
  ASSERT_EQ(page->size(), 1u);
  EXPECT_EQ(page->front().author_name, "Bad\xEF\xBF\xBD Name");
  EXPECT_EQ(page->front().subject, "subject \xEF\xBF\xBD");
}

TEST_F(History, UnbornHeadHasAnEmptyHistoryButTheOtherBranchesAreListed) {
  const std::string on_main = repo_.commit("on main");
  // After this, HEAD names a branch that has no commit yet, while main still holds one. The
  // history of HEAD must then be empty, not a failure.
  repo_.git({"checkout", "-q", "--orphan", "fresh"});
  const Repository repository = open();
  auto head_history = repository.head_history(Cancellation{});
  ASSERT_TRUE(head_history) << head_history.error().message();
  EXPECT_TRUE(head_history->page(10).value().empty());
  auto roots = repository.history_roots(Cancellation{});
  ASSERT_TRUE(roots);
  // The order is part of the contract: git applies each --exclude to the next --all only, so an
  // exclusion placed after it would do nothing. The closing "--" keeps git from reading any of the
  // arguments as paths.
  EXPECT_EQ(*roots, (std::vector<std::string>{"--single-worktree", "--exclude=refs/tovrin/recovery/*",
                                              "--exclude=refs/tovrin/rewrite/*", "--all", "--"}));
  auto all = repository.commit_history(Cancellation{});
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(ids(all->page(10).value()), std::vector<std::string>{on_main});
}

TEST_F(History, WholeHistoryHasDetachedHeadButNotTheAppsOwnReferences) {
  const std::string base = repo_.commit("base");
  repo_.git({"checkout", "-q", "--detach"});
  // No branch holds this commit once main is checked out again, so it can only show up in the
  // whole history through a detached HEAD.
  const std::string detached = repo_.commit("only reachable from HEAD");
  repo_.git({"checkout", "-q", "main"});
  const std::string hidden = repo_.commit("recovery only");
  repo_.git({"update-ref", "refs/tovrin/recovery/point", hidden});
  repo_.git({"reset", "-q", "--hard", base});
  repo_.git({"checkout", "-q", detached});
  auto all = open().commit_history(Cancellation{});
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(ids(all->page(10).value()), (std::vector<std::string>{detached, base}));
}

TEST_F(History, CancellingBetweenPagesFailsTheNextPage) {
  for (int index = 0; index < 4; ++index) repo_.commit("c" + std::to_string(index));
  Cancellation cancel;
  // The history keeps watching this cancellation after head_history has returned, so a cancel()
  // made later still reaches the running stream.
  auto history = open().head_history(cancel);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->page(2).value().size(), 2u);
  cancel.cancel();
  EXPECT_TRUE(history->page(0).value().empty());        // nothing read, the flag not looked at
  auto cancelled = history->page(2);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind(), Kind::Cancelled);
  // The failure is reported once and ends the stream: two of the four commits were never
  // delivered, yet the next page is an empty success. A caller must therefore act on the error,
  // since an empty page after it does not mean that the history was complete.
  EXPECT_TRUE(history->page(2).value().empty());
}

// One handle serves several jobs at once: streams run side by side without one run's pipe
// reaching another's git (which would keep its output open).
TEST_F(History, ConcurrentJobsShareOneHandle) {
  for (int index = 0; index < 30; ++index) repo_.commit("c" + std::to_string(index));
  const Repository repository = open();
  // Read alone before any job starts, so the jobs have a result to compare with that concurrency
  // could not have disturbed.
  const std::vector<Commit> expected = repository.head_history(Cancellation{}).value().page(100).value();
  ASSERT_EQ(expected.size(), 30u);
  std::vector<std::future<bool>> jobs;
  // Six jobs of five rounds, each opening two streams, make 60 streams on one handle. The lambdas
  // capture locals by reference, which holds because the futures are declared later and so are
  // destroyed first, and a future from std::async waits for its job on destruction.
  for (int job = 0; job < 6; ++job) {
    jobs.push_back(std::async(std::launch::async, [&repository, &expected] {
      for (int round = 0; round < 5; ++round) {
        auto history = repository.head_history(Cancellation{});
        if (!history) return false;
        auto page = history->page(100);
        if (!page || *page != expected) return false;
        // Takes 3 of 30 commits and lets the stream go. Ending a run early must neither fail this
        // job nor disturb streams that other jobs are still reading.
        auto half = repository.head_history(Cancellation{});   // dropped half-read
        if (!half || !half->page(3)) return false;
      }
      return true;
    }));
  }
  for (auto& job : jobs) EXPECT_TRUE(job.get());
}

TEST_F(History, RebaseRangeIsOldestFirst) {
  const std::string base = repo_.commit("base");
  const std::string one = repo_.commit("one");
  const std::string two = repo_.commit("two");
  const Repository repository = open();
  // The range leaves out its base and includes its tip, in the order a rebase replays commits,
  // which is the reverse of a history page.
  auto range = repository.rebase_range(id(base), id(two), Cancellation{});
  ASSERT_TRUE(range) << range.error().message();
  EXPECT_EQ(ids(*range), (std::vector<std::string>{one, two}));
  // With the same commit at both ends nothing lies between them, and that is an empty success.
  EXPECT_TRUE(repository.rebase_range(id(two), id(two), Cancellation{}).value().empty());
}

TEST_F(History, MergeBaseOfUnrelatedHistoriesIsACommandError) {
  const std::string base = repo_.commit("base");
  const std::string left = repo_.commit("left");
  // An orphan branch starts without a parent, so its first commit shares no ancestor with main.
  repo_.git({"checkout", "-q", "--orphan", "other"});
  const std::string unrelated = repo_.commit("unrelated");
  const Repository repository = open();
  // Base is itself an ancestor of left, so the common commit is base and not something older.
  auto common = repository.merge_base(id(left), id(base), Cancellation{});
  ASSERT_TRUE(common) << common.error().message();
  EXPECT_EQ(common->text(), base);
  auto none = repository.merge_base(id(left), id(unrelated), Cancellation{});
  ASSERT_FALSE(none);
  // git merge-base exits with a failure status when there is no common commit. That surfaces as a
  // Command error, so callers cannot tell it from the kind alone and also have the operation to go
  // by.
  EXPECT_EQ(none.error().kind(), Kind::Command);
  EXPECT_EQ(none.error().operation(), "find common commit");
}

// Sets up one folder for each case: "kept" exists only in past commits, "staged" only in the
// index, and "untracked" only on disk. The first two count as known, the last does not.
TEST_F(History, KnowsFilesIn) {
  repo_.commit("first", {{"kept/a.txt", "a"}});
  repo_.write("untracked/b.txt", "b");
  repo_.git({"rm", "-q", "-r", "kept"});
  repo_.git({"commit", "-q", "-m", "gone"});
  repo_.write("staged/c.txt", "c");
  repo_.git({"add", "staged"});
  const Repository repository = open();
  EXPECT_TRUE(repository.knows_files_in("kept", Cancellation{}).value());      // history only
  EXPECT_TRUE(repository.knows_files_in("staged", Cancellation{}).value());    // index only
  EXPECT_FALSE(repository.knows_files_in("untracked", Cancellation{}).value());
  // An empty path, one that climbs out of the repository, an absolute one and one with a leading
  // "./" are refused as InvalidPath, not answered with false.
  for (const char* bad : {"", "../x", "/abs", "./kept"}) {
    SCOPED_TRACE(bad);
    auto refused = repository.knows_files_in(bad, Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::InvalidPath);
  }
}

TEST_F(History, ReferenceSnapshotListsBranchesRemotesAndTags) {
  const std::string first = repo_.commit("first", {{"a.txt", "1"}});
  repo_.git({"tag", "light"});
  repo_.git({"tag", "-a", "-m", "annotated", "heavy"});
  repo_.git({"update-ref", "refs/remotes/origin/main", first});
  repo_.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  const Repository repository = open();
  auto snapshot = repository.reference_snapshot(Cancellation{});
  ASSERT_TRUE(snapshot) << snapshot.error().message();
  // Keyed by full reference name, so the checks do not depend on the order in which the snapshot
  // lists them.
  std::map<std::string, tovrin_git::history::Reference> by_name;
  for (const auto& reference : snapshot->references) by_name.emplace(reference.name, reference);
  // The five are main, origin/main, origin/HEAD, light and heavy.
  ASSERT_EQ(by_name.size(), 5u);
  EXPECT_EQ(by_name.at("refs/heads/main").kind, ReferenceKind::Branch);
  EXPECT_EQ(by_name.at("refs/heads/main").display_name(), "main");
  EXPECT_EQ(by_name.at("refs/remotes/origin/main").display_name(), "origin/main");
  EXPECT_EQ(by_name.at("refs/remotes/origin/HEAD").symbolic, "refs/remotes/origin/main");
  // A lightweight tag points straight at the commit, so there is nothing to peel. An annotated tag
  // points at a tag object of its own: its target differs from the commit, and peeled holds the
  // commit.
  EXPECT_EQ(by_name.at("refs/tags/light").peeled, std::nullopt);
  EXPECT_EQ(by_name.at("refs/tags/light").display_name(), "light");
  ASSERT_TRUE(by_name.at("refs/tags/heavy").peeled);
  EXPECT_EQ(by_name.at("refs/tags/heavy").peeled->text(), first);
  EXPECT_NE(by_name.at("refs/tags/heavy").target.text(), first);

  // A recovery point changes nothing; a stash entry changes the fingerprint but is not listed.
  repo_.git({"update-ref", "refs/tovrin/recovery/one", first});
  auto with_recovery = repository.reference_snapshot(Cancellation{}).value();
  EXPECT_TRUE(with_recovery.same_references_as(*snapshot));
  // git stash creates an entry only when there is a change to save, so the tracked file is
  // modified first.
  repo_.write("a.txt", "2");
  repo_.git({"stash", "-q"});
  auto with_stash = repository.reference_snapshot(Cancellation{}).value();
  EXPECT_FALSE(with_stash.same_references_as(*snapshot));
  EXPECT_EQ(with_stash.references.size(), 5u);
}

}  // namespace
