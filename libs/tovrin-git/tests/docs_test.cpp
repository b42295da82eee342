/*
 * Checks how the docs folder of a repository is listed, ordered and cut to length, and which paths
 * count as lying below it. The fixture tests bring a temporary repository into some state with
 * files, links or commits and then call listing(), which reads that state afresh. The order and
 * path checks work on bare paths and need no repository.
 */
#include "tovrin-git/docs.h"

#include "tovrin-git/docs_proposal.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Repository;
using tovrin_git::docs::DocsFolder;
using tovrin_git::process::Git;
using tovrin_git_test::TempRepository;

class Docs : public testing::Test {
 protected:
  // Opens the repository again on each call, so a test can change the disk between two calls and
  // compare the results. The checks are EXPECT because ASSERT needs a function that returns void.
  DocsFolder listing() const {
    auto opened = Repository::open(Git(), repo_.path(), Cancellation{});
    EXPECT_TRUE(opened) << opened.error().message();
    auto listed = opened->docs(Cancellation{});
    EXPECT_TRUE(listed) << listed.error().message();
    return std::move(listed).value();
  }
  TempRepository repo_;
};

TEST(DocOrder, IgnoresCaseFirstAndPutsFilesBeforeFolders) {
  // readme.md stands before Readme.md on purpose: a comparison that called them equal would leave
  // them in that order under the stable sort, and the expected list has them the other way round.
  std::vector<std::filesystem::path> paths = {"docs/guide/sub/x.md", "docs/zeta.md", "docs/guide/intro.md",
                                              "docs/readme.md",      "docs/B.md",    "docs/Readme.md",
                                              "docs/alpha.md",       "docs/a.md"};
  std::stable_sort(paths.begin(), paths.end(),
                   [](const auto& a, const auto& b) { return tovrin_git::docs::doc_order(a, b) < 0; });
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"docs/a.md", "docs/alpha.md", "docs/B.md", "docs/Readme.md",
                                                       "docs/readme.md", "docs/zeta.md", "docs/guide/intro.md",
                                                       "docs/guide/sub/x.md"}));
  EXPECT_EQ(tovrin_git::docs::doc_order("docs/Ä.md", "docs/ä.md"), std::weak_ordering::less);   // full Unicode case
  // Case decides only when the folded names tie. Here the first letters fold to the same one and
  // '.' sorts before 'b', while a plain byte comparison would put Ä (C3 84) before ä (C3 A4) and
  // give the opposite answer.
  EXPECT_EQ(tovrin_git::docs::doc_order("docs/ä.md", "docs/Äb.md"), std::weak_ordering::less);
}

TEST_F(Docs, MissingUnlessNamedExactlyDocs) {
  EXPECT_EQ(listing().kind, DocsFolder::Kind::Missing);
  repo_.write("Docs/a.md", "a");
  EXPECT_EQ(listing().kind, DocsFolder::Kind::Missing);
}

TEST_F(Docs, NotAFolderWhenAFileOrALink) {
  repo_.write("docs", "a file");
  EXPECT_EQ(listing().kind, DocsFolder::Kind::NotFolder);
  // The name must be free again, or creating the link below would throw.
  std::filesystem::remove(repo_.path() / "docs");
  // The link leads to a real folder with a document in it, so following it would give Listed.
  repo_.write("real/a.md", "a");
  std::filesystem::create_directory_symlink(repo_.path() / "real", repo_.path() / "docs");
  EXPECT_EQ(listing().kind, DocsFolder::Kind::NotFolder);
}

TEST_F(Docs, ListsTrackedAndUntrackedRegularFilesOnly) {
  // Git does not record empty folders, so this Listed result with no files has to come from the
  // disk.
  std::filesystem::create_directories(repo_.path() / "docs");
  EXPECT_EQ(listing().kind, DocsFolder::Kind::Listed);
  EXPECT_TRUE(listing().files.empty());
  repo_.write(".gitignore", "*.tmp\n");
  repo_.write("docs/ignored.tmp", "x");
  EXPECT_EQ(listing().total, 0u);

  // Each name probes one rule: deleted.md is still in the index but gone from disk, outside.md
  // lies elsewhere, and link.md is a link even though its target is listed.
  repo_.commit("docs", {{"docs/tracked.md", "t"}, {"docs/deleted.md", "d"}, {"outside.md", "o"}});
  std::filesystem::remove(repo_.path() / "docs/deleted.md");
  // The byte FF cannot occur in UTF-8, and the name must still come back byte for byte.
  repo_.write("docs/new\xff.md", "n");
  std::filesystem::create_symlink("tracked.md", repo_.path() / "docs/link.md");
  const DocsFolder listed = listing();
  EXPECT_EQ(listed.files, (std::vector<std::filesystem::path>{std::string("docs/new\xff.md"), "docs/tracked.md"}));
  EXPECT_EQ(listed.total, 2u);
}

TEST_F(Docs, UnmergedPathIsListedOnce) {
  repo_.commit("base", {{"docs/x.md", "base\n"}});
  repo_.git({"checkout", "-q", "-b", "side"});
  repo_.commit("side", {{"docs/x.md", "side\n"}});
  repo_.git({"checkout", "-q", "main"});
  repo_.commit("main", {{"docs/x.md", "main\n"}});
  // The conflict leaves three index entries for docs/x.md, the base, ours and theirs, which must
  // become one path.
  tovrin_test::run(repo_.path(), {"git", "merge", "-q", "side"});   // conflicts, as intended
  EXPECT_EQ(listing().files, std::vector<std::filesystem::path>{"docs/x.md"});
}

TEST_F(Docs, NothingBelowALinkedFolderIsListed) {
  repo_.commit("docs", {{"docs/sub/a.md", "a"}, {"docs/top.md", "t"}});
  repo_.write("elsewhere/sub/a.md", "a");
  std::filesystem::remove_all(repo_.path() / "docs/sub");
  // docs/sub/a.md is still in the index and can be reached through the link, so a check that only
  // asks whether the path exists would list it.
  std::filesystem::create_directory_symlink(repo_.path() / "elsewhere/sub", repo_.path() / "docs/sub");
  EXPECT_EQ(listing().files, std::vector<std::filesystem::path>{"docs/top.md"});
}

TEST_F(Docs, TheListIsCutAtTwoThousandInDocumentOrder) {
  // Zero padding makes name order equal to number order, so keeping 2000 of the entries must end
  // at d1999. The total is 2500 + 1 = 2501 because it counts what was cut off too.
  for (int index = 0; index < 2500; ++index) repo_.write(fmt::format("docs/d{:04}.md", index), "x");
  repo_.write("docs/sub/first-by-name.md", "x");
  const DocsFolder listed = listing();
  EXPECT_EQ(listed.total, 2501u);
  ASSERT_EQ(listed.files.size(), 2000u);
  EXPECT_EQ(listed.files.front(), "docs/d0000.md");
  EXPECT_EQ(listed.files.back(), "docs/d1999.md");      // the subfolder sorts after every file
}

TEST(DocsProposal, DocsPathIsLexicalAndExact) {
  // Doubled and trailing slashes are tolerated, but a "." or ".." component is refused even where
  // the path would resolve to a place below docs. The folder itself is not inside.
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"docs/a.md", true},         {"docs/guide/b.md", true}, {"docs//a.md", true}, {"docs/a.md/", true},
      {"docs", false},             {"docs/", false},          {"Docs/a.md", false}, {"docs/../README.md", false},
      {"./docs/a.md", false},      {"/docs/a.md", false},     {"docs/./a.md", false}, {"src/docs/a.md", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(tovrin_git::docs_proposal::is_docs_path(c.path), c.inside);
  }
}

TEST_F(Docs, RaisedFlagIsCancelled) {
  // listing() expects success, so this test opens the repository itself.
  auto opened = Repository::open(Git(), repo_.path(), Cancellation{});
  ASSERT_TRUE(opened);
  Cancellation cancel;
  cancel.cancel();
  auto listed = opened->docs(cancel);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind(), tovrin_git::Error::Kind::Cancelled);
}

}  // namespace
