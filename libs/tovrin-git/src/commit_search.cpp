/*
 * Searches the history by id prefix, text, author, reference and range of days. The id prefix and
 * the dates are checked before anything else, so a bad one is an error even when the limit is
 * zero. Text, author and reference become arguments of the git log, while the prefix and the days
 * are tested here on the commits that come back. Pages are read until enough commits are kept or
 * the history runs out.
 */
#include "tovrin-git/commit_search.h"

#include "text.h"
#include "tovrin-git/history.h"
#include "tovrin-git/repository.h"

#include <utility>

namespace tovrin_git::history {
namespace {

constexpr std::size_t search_page_size = 250;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Does not check its input: the caller must have proved that both characters exist and are digits.
// "07" gives 0 * 10 + 7 = 7.
int two_digits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

int days_in_month(int year, int month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    // 2024 has 29 days and 2000 too, as it divides by 400; 1900 has 28, as it divides by 100 but
    // not by 400.
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default: return 31;
  }
}

// The author's own calendar day as git wrote it: the first ten bytes of the date, or nothing
// when the date is shorter or a character would be cut after the tenth byte.
std::string_view commit_day(std::string_view date) {
  if (date.size() < 10) return {};
  // The mask keeps the top two bits, and 10 there marks a UTF-8 continuation byte: 0xA9 & 0xC0 is
  // 0x80, while a space gives 0 and passes.
  if (date.size() > 10 && (static_cast<unsigned char>(date[10]) & 0xC0) == 0x80) return {};
  return date.substr(0, 10);
}

}  // namespace

// A blank field means no bound, a real day written as YYYY-MM-DD comes back trimmed, and anything
// else is an error. The fixed width with leading zeros is what lets search_commits compare days as
// plain strings.
Result<std::optional<std::string>> search_date(std::string_view field) {
  const std::string_view day = text::trim_white_space(field);
  if (day.empty()) return std::optional<std::string>{};
  // The size is tested first, so the indexes up to 9 are not read on a shorter text.
  const bool shaped = day.size() == 10 && day[4] == '-' && day[7] == '-' && is_digit(day[0]) && is_digit(day[1]) &&
                      is_digit(day[2]) && is_digit(day[3]) && is_digit(day[5]) && is_digit(day[6]) &&
                      is_digit(day[8]) && is_digit(day[9]);
  if (!shaped) return std::unexpected(Error::invalid_search_date());
  const int year = two_digits(day.substr(0, 2)) * 100 + two_digits(day.substr(2, 2));
  const int month = two_digits(day.substr(5, 2));
  const int day_of_month = two_digits(day.substr(8, 2));
  // The shape alone would let 2023-02-29 through; days_in_month(2023, 2) is 28, so it is refused
  // here. The month is tested before that call, whose default case would answer 31 for month 13.
  if (year == 0 || month < 1 || month > 12 || day_of_month < 1 || day_of_month > days_in_month(year, month)) {
    return std::unexpected(Error::invalid_search_date());
  }
  return std::optional<std::string>(std::string(day));
}

}  // namespace tovrin_git::history

namespace tovrin_git {

Result<std::vector<history::Commit>> Repository::search_commits(const history::CommitQuery& query, std::size_t limit,
                                                                const Cancellation& cancel) const {
  std::string prefix(text::trim_white_space(query.id_prefix));
  for (char& c : prefix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // 64 is the length of a SHA-256 object id in hex. An empty prefix passes both checks and later
  // matches every commit.
  if (prefix.size() > 64) return std::unexpected(Error::invalid_commit_prefix());
  for (const char c : prefix) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::unexpected(Error::invalid_commit_prefix());
  }
  auto since = history::search_date(query.since);
  if (!since) return std::unexpected(std::move(since).error());
  auto until = history::search_date(query.until);
  if (!until) return std::unexpected(std::move(until).error());
  // String order is date order here. The same day in both fields is a valid range of one day.
  if (*since && *until && **since > **until) return std::unexpected(Error::invalid_search_date());
  if (limit == 0) return std::vector<history::Commit>{};

  process::Arguments arguments = history::log_arguments();
  // Without this git reads the text and the author as regular expressions, and a dot would match
  // any character.
  arguments.emplace_back("--fixed-strings");
  arguments.emplace_back("--regexp-ignore-case");
  const std::string_view text = text::trim_white_space(query.text);
  if (!text.empty()) arguments.push_back("--grep=" + std::string(text));
  const std::string_view author = text::trim_white_space(query.author);
  if (!author.empty()) arguments.push_back("--author=" + std::string(author));
  if (!query.reference) {
    auto roots = history_roots(cancel);
    if (!roots) return std::unexpected(std::move(roots).error());
    arguments.insert(arguments.end(), std::make_move_iterator(roots->begin()), std::make_move_iterator(roots->end()));
  } else {
    const std::string reference(text::trim_white_space(*query.reference));
    // Only a branch or a remote-tracking branch; the check of its form keeps any other text
    // from reaching git as an option.
    if (!reference.starts_with("refs/heads/") && !reference.starts_with("refs/remotes/")) {
      return std::unexpected(Error::invalid_reference());
    }
    if (auto checked = check_ref(reference, cancel); !checked) return std::unexpected(std::move(checked).error());
    arguments.push_back(reference);
    // Tells git that the argument before it is a revision, so a file of the same name cannot make
    // it ambiguous.
    arguments.emplace_back("--");
  }

  auto listing = open_history(std::move(arguments), cancel);
  if (!listing) return std::unexpected(std::move(listing).error());
  std::vector<history::Commit> kept;
  // The limit counts kept commits, not commits read. With a limit of 10 and 3 matches in the first
  // page, a second page is read.
  while (kept.size() < limit) {
    auto page = listing->page(history::search_page_size);
    if (!page) return std::unexpected(std::move(page).error());
    if (page->empty()) break;
    for (history::Commit& commit : *page) {
      if (kept.size() == limit) break;
      if (!commit.id.text().starts_with(prefix)) continue;
      const std::string_view day = history::commit_day(commit.date);
      // Both bounds are inclusive: a commit made on the day of since or until is kept.
      if (*since && (day.empty() || day < **since)) continue;
      if (*until && day > **until) continue;
      kept.push_back(std::move(commit));
    }
  }
  return kept;                                  // dropping the history ends git if it still runs
}

}  // namespace tovrin_git
