/*
 * Turns the settings record into JSON text and back, and holds the small rules its values follow:
 * path equality, fallback keys, model choices and saved bots. read_settings and write_settings at
 * the end start the work. The Record tables name the stored fields, the Enum tables spell the
 * enumerators, and the Codec types handle values that need more than a field list. A failure in a
 * nested value passes up to read_settings unless a field on the way is lenient. The
 * specializations must stand before those two functions, because that is where the templates are
 * instantiated for SessionState. No mutable state is shared between calls.
 */
#include "session_state/state.h"

#include "tovrin-agent/session_json.h"
#include "tovrin-base/json/record.h"
#include "tovrin-base/text.h"

#include <algorithm>

namespace tovrin_desktop::session_state {
namespace {

namespace fs = std::filesystem;
namespace json = tovrin_base::json;

// Components as path equality sees them: empty ones (repeated or trailing separators) and "."
// after the first are no components.
std::vector<std::string> components(const fs::path& path) {
  // For "a//b/./c/" the result is "a", "b", "c". A ".." is kept as it is, so "a/../b" does not
  // become "b".
  std::vector<std::string> result;
  for (const fs::path& component : path) {
    const std::string& text = component.native();
    if (text.empty()) continue;
    // A leading "." finds the result still empty and is kept, so "./a" and "a" stay different
    // paths. In "/./a" the root is already there, and the "." goes.
    if (text == "." && !result.empty()) continue;
    result.push_back(text);
  }
  return result;
}

// An empty text counts as blank, since all_of holds when there is nothing to test. The range from
// tab to carriage return also takes in line feed, vertical tab and form feed.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// An unknown name gives none, just as a missing one does, so a caller cannot tell the two apart.
std::optional<Effort> effort_named(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  if (*name == "low") return Effort::low;
  if (*name == "medium") return Effort::medium;
  if (*name == "high") return Effort::high;
  return std::nullopt;
}

// Gives back the names effort_named accepts, which are also those in the Enum table for Effort
// below. A new effort has to be added in all three places, or it is lost on one of the ways.
std::optional<std::string> effort_name(const std::optional<Effort>& effort) {
  if (!effort) return std::nullopt;
  switch (*effort) {
    case Effort::low: return "low";
    case Effort::medium: return "medium";
    case Effort::high: return "high";
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return std::nullopt;
}

// An absolute URL: a scheme (a letter, then letters, digits, "+", "-" or ".") and ":" with
// something after it.
bool is_absolute_url(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Refuses a text with no scheme (":x"), no colon, or nothing after the colon ("http:"). An empty
  // text has no colon, so it ends here and text[0] below always exists.
  if (colon == 0 || colon == std::string_view::npos || colon + 1 == text.size()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (char c : text.substr(1, colon - 1)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  // Space, line feed and tab are refused anywhere in the text. The part after the colon gets no
  // other test, so "mailto:x" passes and no host is required.
  return std::none_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
}

}  // namespace

// Compares text and does not touch the disk: links are not followed, upper and lower case differ,
// and a relative path does not equal its absolute form.
bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

// The defaulted equality of the records that hold paths comes through here, so two settings that
// differ only in a trailing separator compare equal although their stored text differs.
bool operator==(const StoredPath& a, const StoredPath& b) { return same_path(a.path_, b.path_); }

// Tests the list in order and stops at the first match; an empty list gives false. Both paths are
// split again for every comparison, so the cost grows with the list.
bool StoredPath::slice_contains(std::span<const StoredPath> list, const fs::path& path) {
  return std::any_of(list.begin(), list.end(), [&](const StoredPath& stored) { return same_path(stored.path(), path); });
}

// Codec<StoredPath>::write chooses the stored form by this answer. Bytes that are not UTF-8 cannot
// be kept in a JSON string, so they need the native form.
PathEncoding path_encoding(const StoredPath& path) {
  return tovrin_base::is_valid_utf8(path.path().native()) ? PathEncoding::Text : PathEncoding::Native;
}

// The id comes from a fresh random SessionId, so two bots made from the same project, slug and
// name are still told apart by it.
SavedBot SavedBot::new_(fs::path project, std::string slug, std::string name) {
  return SavedBot{.id = SessionId::random().text(), .project = StoredPath(std::move(project)),
                  .slug = std::move(slug), .name = std::move(name)};
}

bool SavedBot::legacy_matches(const tovrin_agent::session::StoredSession& stored) const {
  // The "legacy:" prefix is the one Codec<SavedBot>::read puts on array entries, and it is still
  // there after the bot is saved as an object. Whether the session already refers to a bot is not
  // tested here; the caller has to settle that first. The title must equal the name exactly, so
  // renaming the bot ends the match.
  return id.starts_with("legacy:") && same_path(stored.session.project, project.path()) && stored.session.title == name;
}

// Carries the model and the effort, the latter as text. The command-line tool, the permission and
// the worktree root are not part of a model choice.
tovrin_agent::session::ModelChoice SessionDefaults::model_choice() const {
  return tovrin_agent::session::ModelChoice{.model = model, .effort = effort_name(effort)};
}

// Works on a copy, so the saved defaults do not change; the tool, permission and worktree root
// stay those of the defaults.
SessionDefaults SessionDefaults::for_session(const tovrin_agent::session::Session& session) const {
  SessionDefaults result = *this;
  if (session.model_choice) {
    result.model = session.model_choice->model;
    // The effort is replaced together with the model, even by none. With a default of high and a
    // session choice that names no effort, or an unknown one, the result has no effort rather than
    // high.
    result.effort = effort_named(session.model_choice->effort);
  }
  return result;
}

// A text that is not blank is returned exactly as stored: surrounding spaces stay, and whether it
// names a usable key is not tested.
std::string ShortcutPreferences::palette_key() const { return is_blank(palette) ? "cmd-k" : palette; }
std::string ShortcutPreferences::open_key() const { return is_blank(open) ? "cmd-o" : open; }
std::string ShortcutPreferences::close_key() const { return is_blank(close) ? "cmd-w" : close; }

}  // namespace tovrin_desktop::session_state

// ------------------------------------------------------------------------------------------------
// The stored forms.

namespace tovrin_base::json {

namespace state = tovrin_desktop::session_state;

// Defines the Enum table of one type: the description in "expected" and the pairs of enumerator
// and stored name. Braces do not protect commas from the preprocessor, so the pairs arrive as many
// arguments and __VA_ARGS__ joins them again. The names are the file format: after a rename, files
// saved with the old name are refused, or lose the value where the field is lenient.
#define TOVRIN_NAMES(Type, what, ...)                                          \
  template <>                                                                  \
  struct Enum<Type> {                                                          \
    static constexpr std::string_view expected = what;                         \
    static constexpr std::pair<Type, std::string_view> values[] = {__VA_ARGS__}; \
  }

// The step field is lenient, so a name missing from this list starts the onboarding at detect and
// keeps the other fields.
TOVRIN_NAMES(state::OnboardingStep, "an onboarding step", {state::OnboardingStep::detect, "detect"},
             {state::OnboardingStep::sign_in, "sign_in"}, {state::OnboardingStep::choose, "choose"},
             {state::OnboardingStep::workspace, "workspace"}, {state::OnboardingStep::first_message, "first_message"});
// The spelling here is capitalized, unlike the lower-case names of the onboarding steps. Stored
// names are fixed per type, so don't bring them into line with each other.
TOVRIN_NAMES(state::InitialSetup, "a setup stage", {state::InitialSetup::Theme, "Theme"},
             {state::InitialSetup::Cli, "Cli"}, {state::InitialSetup::Accounts, "Accounts"},
             {state::InitialSetup::Project, "Project"});
// The fields of this type, in Onboarding and in SessionDefaults, are lenient, so an unknown effort
// becomes none there.
TOVRIN_NAMES(state::Effort, "an effort", {state::Effort::low, "low"}, {state::Effort::medium, "medium"},
             {state::Effort::high, "high"});
TOVRIN_NAMES(state::WindowMode, "a window mode", {state::WindowMode::Windowed, "Windowed"},
             {state::WindowMode::Maximized, "Maximized"}, {state::WindowMode::Fullscreen, "Fullscreen"});
// The provider of an Account is not lenient, so an unknown service in a single account refuses the
// whole settings file.
TOVRIN_NAMES(state::HostKind, "a hosting service", {state::HostKind::GitHub, "GitHub"},
             {state::HostKind::GitLab, "GitLab"}, {state::HostKind::Bitbucket, "Bitbucket"},
             {state::HostKind::AzureDevOps, "AzureDevOps"});
TOVRIN_NAMES(state::AiProvider, "an AI provider", {state::AiProvider::OpenAi, "OpenAi"},
             {state::AiProvider::Claude, "Claude"}, {state::AiProvider::Local, "Local"});
// Names the language inside Locale; Codec<Locale> below reads and writes through this table.
TOVRIN_NAMES(tovrin_desktop::localization::Locale::Language, "a language",
             {tovrin_desktop::localization::Locale::Korean, "korean"},
             {tovrin_desktop::localization::Locale::English, "english"});
TOVRIN_NAMES(tovrin_desktop::localization::TextScale, "a text size",
             {tovrin_desktop::localization::TextScale::Normal, "Normal"},
             {tovrin_desktop::localization::TextScale::Large, "Large"},
             {tovrin_desktop::localization::TextScale::ExtraLarge, "ExtraLarge"});
TOVRIN_NAMES(tovrin_desktop::theme::Theme, "a theme", {tovrin_desktop::theme::Theme::System, "system"},
             {tovrin_desktop::theme::Theme::Light, "light"}, {tovrin_desktop::theme::Theme::Dark, "dark"});
// The field bot_resident_mode is lenient, so an unknown mode is read as Off.
TOVRIN_NAMES(tovrin_desktop::bot_resident::Mode, "a menu-bar residence mode",
             {tovrin_desktop::bot_resident::Mode::Off, "off"}, {tovrin_desktop::bot_resident::Mode::On, "on"},
             {tovrin_desktop::bot_resident::Mode::Paused, "paused"});
#undef TOVRIN_NAMES

// ---- Records.

template <>
struct Record<state::SavedBot> {
  static constexpr std::string_view expected = "a bot";
  // Describes the object form alone. Codec<SavedBot> below adds the array form and calls
  // RecordCodec for this one.
  static constexpr std::tuple fields{field("id", &state::SavedBot::id), field("project", &state::SavedBot::project),
                                     field("slug", &state::SavedBot::slug), field("name", &state::SavedBot::name)};
};

template <>
struct Record<state::Onboarding> {
  using O = state::Onboarding;
  static constexpr std::string_view expected = "an onboarding record";
  // The step, the tool and the effort fall back one by one when their value is bad. A bad value
  // elsewhere, such as a number for "branch", fails this record, and since SessionState reads
  // "onboarding" leniently, the whole onboarding then returns to its defaults while the file is
  // still accepted.
  static constexpr std::tuple fields{
      field("done", &O::done).or_default(),          field("step", &O::step).lenient(),
      field("project", &O::project),                 field("cli", &O::cli).lenient(),
      field("model", &O::model),                     field("effort", &O::effort).lenient(),
      field("read_only", &O::read_only).or_default(), field("base", &O::base),
      field("branch", &O::branch).or_default(),      field("without_setup", &O::without_setup).or_default()};
};

template <>
struct Record<state::SessionDefaults> {
  using D = state::SessionDefaults;
  static constexpr std::string_view expected = "the session defaults";
  // SessionState does not read this record leniently. An unknown "cli" falls back to its default,
  // but a number for "model" refuses the whole file.
  static constexpr std::tuple fields{field("cli", &D::cli).lenient(), field("model", &D::model),
                                     field("effort", &D::effort).lenient(), field("permission", &D::permission).lenient(),
                                     field("worktree_root", &D::worktree_root)};
};

template <>
struct Record<state::WindowState> {
  using W = state::WindowState;
  static constexpr std::string_view expected = "a window state";
  // Neither the mode here nor "window" in SessionState is lenient, so an unknown mode refuses the
  // whole file rather than just dropping the bounds.
  static constexpr std::tuple fields{field("x", &W::x), field("y", &W::y), field("width", &W::width),
                                     field("height", &W::height), field("mode", &W::mode)};
};

template <>
struct Record<state::AuthorProfile> {
  using A = state::AuthorProfile;
  static constexpr std::string_view expected = "an author profile";
  static constexpr std::tuple fields{field("label", &A::label), field("name", &A::name), field("email", &A::email)};
};

template <>
struct Record<state::RepositoryGroup> {
  using G = state::RepositoryGroup;
  static constexpr std::string_view expected = "a repository group";
  static constexpr std::tuple fields{field("name", &G::name), field("repositories", &G::repositories)};
};

template <>
struct Record<state::RepositoryAiPolicy> {
  using P = state::RepositoryAiPolicy;
  static constexpr std::string_view expected = "a repository AI policy";
  // A missing "enabled" means false, so AI use has to be switched on explicitly for a repository.
  static constexpr std::tuple fields{field("enabled", &P::enabled).or_default(),
                                     field("excludes", &P::excludes).or_default()};
};

template <>
struct Record<state::RepositoryAiPreference> {
  using P = state::RepositoryAiPreference;
  static constexpr std::string_view expected = "a repository AI preference";
  // The policy itself must be present, but it may be an empty object, which stands for not enabled
  // and no excludes.
  static constexpr std::tuple fields{field("git_dir", &P::git_dir),
                                     field("confirm_each_send", &P::confirm_each_send).or_default(),
                                     field("policy", &P::policy)};
};

template <>
struct Record<state::ShortcutPreferences> {
  using S = state::ShortcutPreferences;
  static constexpr std::string_view expected = "the shortcut preferences";
  // A missing key leaves an empty text, which palette_key, open_key and close_key then turn into
  // the built-in key.
  static constexpr std::tuple fields{field("palette", &S::palette).or_default(), field("open", &S::open).or_default(),
                                     field("close", &S::close).or_default()};
};

template <>
struct Record<state::StorageRules> {
  using S = state::StorageRules;
  static constexpr std::string_view expected = "the storage rules";
  // Missing keys take the record's own initial values, not plain false: an empty object gives
  // merged, protect_ignored and notify as true and the other three as false. Changing an initial
  // value in the struct therefore changes what files without that key mean.
  static constexpr std::tuple fields{
      field("automatic", &S::automatic).or_default(), field("merged", &S::merged).or_default(),
      field("unchanged", &S::unchanged).or_default(), field("inactive", &S::inactive).or_default(),
      field("protect_ignored", &S::protect_ignored).or_default(), field("notify", &S::notify).or_default()};
};

template <>
struct Record<state::NotifyAbout> {
  using N = state::NotifyAbout;
  static constexpr std::string_view expected = "the notification choices";
  // These choices start as true, so a file without one of the keys notifies about that event.
  static constexpr std::tuple fields{field("completed", &N::completed).or_default(),
                                     field("permission", &N::permission).or_default(),
                                     field("input", &N::input).or_default(), field("failed", &N::failed).or_default()};
};

template <>
struct Record<state::Account> {
  using A = state::Account;
  static constexpr std::string_view expected = "a host account";
  // Used for the list of accounts and for the active GitLab, Bitbucket and Azure DevOps accounts,
  // which are stored as full copies. The active GitHub account is kept as a text instead.
  static constexpr std::tuple fields{field("provider", &A::provider), field("origin", &A::origin),
                                     field("id", &A::id), field("login", &A::login)};
};

template <>
struct Record<state::JiraSite> {
  using J = state::JiraSite;
  static constexpr std::string_view expected = "a Jira site";
  // The field list cannot express the rule for the URL; Codec<JiraSite> below adds it.
  static constexpr std::tuple fields{field("id", &J::id), field("name", &J::name), field("url", &J::url)};
};

template <>
struct Record<state::ModelPrice> {
  using M = state::ModelPrice;
  static constexpr std::string_view expected = "a model price";
  // Both rates are needed once a price is given; a profile without a known price has no "price"
  // value instead of zeros.
  static constexpr std::tuple fields{field("input_microusd_per_million", &M::input_microusd_per_million),
                                     field("output_microusd_per_million", &M::output_microusd_per_million)};
};

template <>
struct Record<state::AiProfile> {
  using A = state::AiProfile;
  static constexpr std::string_view expected = "an AI profile";
  // An empty object gives the local provider with its built-in endpoint, an output limit of 1200
  // and a budget of 0.
  static constexpr std::tuple fields{
      field("provider", &A::provider).or_default(),
      field("model", &A::model).or_default(),
      field("local_endpoint", &A::local_endpoint).or_default(),
      field("output_limit", &A::output_limit).or_default(),
      field("request_budget_microusd", &A::request_budget_microusd).or_default(),
      field("price", &A::price)};
};

template <>
struct Record<state::SetupApproval> {
  using S = state::SetupApproval;
  static constexpr std::string_view expected = "a setup approval";
  static constexpr std::tuple fields{field("repository", &S::repository), field("digest", &S::digest)};
};

template <>
struct Record<state::SessionState> {
  using S = state::SessionState;
  static constexpr std::string_view expected = "a settings object";
  // A field with omit_when_empty is left out of the file when it is empty, so it must also be
  // readable when its key is missing; otherwise a file written here could not be read back.
  // Lenient fields give up their own value alone when it is bad, while a bad value in another
  // field refuses the file. A new member of SessionState is not saved until it is listed here, and
  // a new field needs a default so that existing files can still be read.
  static constexpr std::tuple fields{
      field("format", &S::format).or_default(),
      field("recent", &S::recent).or_default(),
      field("tabs", &S::tabs).or_default(),
      field("active", &S::active),
      field("collapsed_projects", &S::collapsed_projects).or_default(),
      field("dismissed_bot_proposals", &S::dismissed_bot_proposals).or_default().omit_when_empty(),
      field("worker_retries", &S::worker_retries).lenient().omit_when_empty(),
      field("folded_sessions", &S::folded_sessions).lenient().omit_when_empty(),
      field("repository_groups", &S::repository_groups).or_default(),
      field("active_group", &S::active_group),
      field("jira_site", &S::jira_site),
      field("window", &S::window),
      field("panel_width", &S::panel_width).or_default(),
      field("theme", &S::theme).or_default(),
      field("initial_setup", &S::initial_setup).omit_when_empty(),
      field("storage_rules", &S::storage_rules).or_default(),
      field("storage_checked", &S::storage_checked).or_default(),
      field("execution_limits", &S::execution_limits).or_default(),
      field("auto_start_split", &S::auto_start_split).or_default(),
      field("ask_on_file_overlap", &S::ask_on_file_overlap).or_default(),
      field("check_worker_completion", &S::check_worker_completion).or_default(),
      field("bot_templates", &S::bot_templates).or_default(),
      field("bot_resident_mode", &S::bot_resident_mode).lenient(),
      field("locale", &S::locale).or_default(),
      field("text_scale", &S::text_scale).or_default(),
      field("auto_fetch", &S::auto_fetch).or_default(),
      field("shortcuts", &S::shortcuts).or_default(),
      field("ide_executable", &S::ide_executable),
      field("profiles", &S::profiles).or_default(),
      field("active_profile", &S::active_profile),
      field("host_accounts", &S::host_accounts).or_default(),
      field("github_client_id", &S::github_client_id).or_default(),
      field("active_github", &S::active_github),
      field("active_gitlab", &S::active_gitlab),
      field("active_bitbucket", &S::active_bitbucket),
      field("active_azure_devops", &S::active_azure_devops),
      field("azure_devops_client_id", &S::azure_devops_client_id).or_default(),
      field("gitlab_oauth_url", &S::gitlab_oauth_url).or_default(),
      field("gitlab_client_id", &S::gitlab_client_id).or_default(),
      field("gitlab_callback_port", &S::gitlab_callback_port).or_default(),
      field("ai_profile", &S::ai_profile).or_default(),
      field("ai_repositories", &S::ai_repositories).or_default(),
      field("opened_project_skills", &S::opened_project_skills).or_default().omit_when_empty(),
      field("setup_approvals", &S::setup_approvals).or_default(),
      field("session_defaults", &S::session_defaults).or_default(),
      field("onboarding", &S::onboarding).lenient(),
      field("session_notifications", &S::session_notifications).or_default(),
      field("notify_about", &S::notify_about).or_default(),
      field("auto_cleanup", &S::auto_cleanup).or_default(),
      field("allowed_commands", &S::allowed_commands).or_default().omit_when_empty()};
};

// ---- Types with forms of their own.

template <>
struct Codec<state::StoredPath> {
  static constexpr std::string_view expected = "a path";

  // Accepts three forms: a string, an object with "platform" and "path", and a two-element array
  // with the same values in that order. The last two meet in the pointers below and share one
  // check. "out" is assigned only on success, so a refused value leaves it as it was.
  [[nodiscard]] static Result<void> read(const Value& value, state::StoredPath& out) {
    if (const std::string* text = value.if_string()) {
      out = state::StoredPath(std::filesystem::path(*text));
      return {};
    }
    const Value* platform = nullptr;
    const Value* bytes = nullptr;
    if (const Value::Object* members = value.if_object()) {
      for (const Member& member : *members) {
        // Selects the pointer this key fills. Other keys have no slot and are skipped.
        const Value** slot = member.key == "platform" ? &platform : member.key == "path" ? &bytes : nullptr;
        if (!slot) continue;
        // A filled slot means the key came before. Without this test the later value would
        // silently win.
        if (*slot) return std::unexpected(Error::duplicate_field(member.key, member.key_position));
        *slot = &member.value;
      }
    } else if (const Value::Array* elements = value.if_array(); elements && elements->size() == 2) {
      platform = &(*elements)[0];
      bytes = &(*elements)[1];
    }
    std::vector<std::uint8_t> raw;
    // The order matters: the pointers are tested before they are used, and the bytes are read
    // last. A path list with an element that does not fit a byte fails in the vector's codec and
    // ends here too.
    if (!platform || !bytes || !platform->if_string() || *platform->if_string() != "Unix" ||
        !Codec<std::vector<std::uint8_t>>::read(*bytes, raw)) {
      return std::unexpected(Error::invalid_value("invalid path value", value.position()));
    }
    // The bytes go into the path without any conversion, so [47, 255] gives back "/" followed by
    // the byte 255. Bytes that happen to be UTF-8 are accepted as well and are written as a string
    // next time.
    out = state::StoredPath(std::filesystem::path(std::string(raw.begin(), raw.end())));
    return {};
  }

  static void write(Writer& writer, const state::StoredPath& value) {
    const std::string& bytes = value.path().native();
    if (state::path_encoding(value) == state::PathEncoding::Text) {
      writer.string(bytes);
      return;
    }
    writer.begin_object();
    writer.key("platform");
    writer.string("Unix");
    writer.key("path");
    writer.begin_array();
    // The cast keeps bytes above 127 in range: where char is signed, the byte 255 is -1 and would
    // otherwise turn into a huge number.
    for (char byte : bytes) writer.unsigned_integer(static_cast<unsigned char>(byte));
    writer.end_array();
    writer.end_object();
  }
};

template <>
struct Codec<state::SavedBot> {
  static constexpr std::string_view expected = "a bot";

  // The object, or the earlier [project, slug, name] array; the error of each single form is
  // not worth reporting.
  [[nodiscard]] static Result<void> read(const Value& value, state::SavedBot& out) {
    const auto refused = [&] {
      return std::unexpected(
          Error::invalid_value("invalid bot entry: neither an object nor a [project, slug, name] array", value.position()));
    };
    if (value.is_object()) {
      // RecordCodec is named directly, because Codec<SavedBot>::read would call this function
      // again without end.
      if (!RecordCodec<state::SavedBot>::read_object(value, out)) return refused();
      return {};
    }
    const Value::Array* elements = value.if_array();
    if (!elements || elements->size() != 3) return refused();
    // The array form is read into a local bot, so "out" stays unchanged when one of the three
    // elements is refused.
    state::SavedBot bot;
    if (!Codec<state::StoredPath>::read((*elements)[0], bot.project) ||
        !Codec<std::string>::read((*elements)[1], bot.slug) || !Codec<std::string>::read((*elements)[2], bot.name)) {
      return refused();
    }
    // Builds the id from the values just read, not from the file's own text, so spacing in the
    // file makes no difference. ["/p", "s", "n"] gets the id legacy:["/p","s","n"] at each
    // reading, which keeps it stable until the bot is saved as an object with that id. Two equal
    // arrays get equal ids.
    Writer legacy;
    legacy.begin_array();
    Codec<state::StoredPath>::write(legacy, bot.project);
    legacy.string(bot.slug);
    legacy.string(bot.name);
    legacy.end_array();
    bot.id = "legacy:" + std::move(legacy).take();
    out = std::move(bot);
    return {};
  }

  static void write(Writer& writer, const state::SavedBot& value) { RecordCodec<state::SavedBot>::write(writer, value); }
};

template <>
struct Codec<tovrin_desktop::localization::Locale> {
  using Language = tovrin_desktop::localization::Locale::Language;
  static constexpr std::string_view expected = Enum<Language>::expected;
  [[nodiscard]] static Result<void> read(const Value& value, tovrin_desktop::localization::Locale& out) {
    // The initial value has no effect on the result: it is overwritten by a successful read, and a
    // failed one returns before "out" is assigned.
    Language language = Language::Korean;
    auto read = Codec<Language>::read(value, language);
    if (!read) return read;
    out = language;
    return {};
  }
  static void write(Writer& writer, const tovrin_desktop::localization::Locale& value) {
    Codec<Language>::write(writer, value.language());
  }
};

template <>
struct Codec<state::JiraSite> {
  static constexpr std::string_view expected = Record<state::JiraSite>::expected;
  // Reads into a local site first, so neither a bad record nor a bad URL changes "out".
  // SessionState does not read "jira_site" leniently, so a URL such as "example" without a scheme
  // refuses the whole file.
  [[nodiscard]] static Result<void> read(const Value& value, state::JiraSite& out) {
    state::JiraSite site;
    auto read = RecordCodec<state::JiraSite>::read(value, site);
    if (!read) return read;
    if (!state::is_absolute_url(site.url)) return std::unexpected(Error::invalid_value("invalid URL", value.position()));
    out = std::move(site);
    return {};
  }
  // The URL is not tested on writing. Code that sets it must keep it absolute, or the saved file
  // will be refused at the next reading.
  static void write(Writer& writer, const state::JiraSite& value) { RecordCodec<state::JiraSite>::write(writer, value); }
};

}  // namespace tovrin_base::json

namespace tovrin_desktop::session_state {

// The pretty text ends at the closing brace, so the line feed is added here; read_settings accepts
// it as trailing white space.
std::string write_settings(const SessionState& state) {
  return json::write(state, json::Style::Pretty) + "\n";
}

// The result holds either a complete state or an error, so a caller must test it before use and
// never sees a half-filled record.
json::Result<SessionState> read_settings(std::string_view text) { return json::read<SessionState>(text); }

}  // namespace tovrin_desktop::session_state
