/*
 * Declares sample settings, transcript and request types, describes each to the JSON library by
 * specialising its Enum, Record, Union or Codec templates, and checks what reading and writing
 * them gives. A read takes text to a typed value or to an error with a kind, key and position; a
 * write takes the value back to text, and several tests run both ways to show that nothing drifts.
 * The specialisations must stand in an enclosing namespace and before the first read or write that
 * instantiates them, so the unnamed namespace closes and reopens around each group.
 */
#include "tovrin-base/json/record.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json = tovrin_base::json;

// Small records shaped like the settings file: strict and lenient keys, nested records,
// enumerations, fixed-length arrays, maps, omitted keys.
namespace settings {

enum class Theme { system, light, dark };
enum class WindowMode { Windowed, Maximized, Fullscreen };
enum class Mode { off, on, paused };
enum class Step { detect, sign_in, choose };
enum class InitialSetup { Theme, Cli };

// A window in the text must carry all five keys, because its field list marks none of them as
// defaulted. The initialisers here only give a freshly made value a defined state and do not make
// a key optional.
struct WindowState {
  float x = 0, y = 0, width = 0, height = 0;
  WindowMode mode = WindowMode::Windowed;
};

struct Shortcuts {
  std::string palette, open, close;
};

// The defaults are mixed, so an absent or empty storage_rules object gives automatic off but
// merged and notify on, which a zeroed struct would not.
struct StorageRules {
  bool automatic = false;
  bool merged = true;
  bool notify = true;
};

// The initialisers double as the fallback values. An unreadable step becomes detect, and when the
// whole record is unreadable its owner gets a fresh Onboarding with just these values.
struct Onboarding {
  bool done = false;
  Step step = Step::detect;
  std::optional<std::string> model;
  std::string branch;
};

// Each initialiser here is what a reader gets when the key is absent, so changing one changes how
// existing short files are understood as well as what a new Settings writes.
struct Settings {
  std::uint16_t format = 1;
  std::vector<std::string> tabs;
  std::optional<std::string> active;
  // The map is ordered by key, so the written text does not depend on the order in which entries
  // were added. Counts are unsigned, which makes an entry such as -1 unreadable rather than
  // negative.
  std::map<std::string, std::uint64_t> worker_retries;
  std::optional<WindowState> window;
  float panel_width = 400.0f;
  Theme theme = Theme::system;
  std::optional<InitialSetup> initial_setup;
  StorageRules storage_rules;
  std::uint64_t storage_checked = 0;
  // The length is part of the type: a text array of two or four elements is refused instead of
  // being padded or cut, and an element must fit in 0 to 255.
  std::array<std::uint8_t, 3> execution_limits = {3, 2, 5};
  Mode bot_resident_mode = Mode::off;
  Shortcuts shortcuts;
  std::uint16_t gitlab_callback_port = 8765;
  Onboarding onboarding;
  std::vector<std::string> allowed_commands;
};

}  // namespace settings

// The value table serves both directions, giving the name to write for a value and the value for a
// name read. Its order is also the order in which an unknown-variant message lists the names, and
// the names match by exact case, so "Dark" is refused.
template <>
struct json::Enum<settings::Theme> {
  static constexpr std::string_view expected = "a theme";
  static constexpr std::pair<settings::Theme, std::string_view> values[] = {
      {settings::Theme::system, "system"}, {settings::Theme::light, "light"}, {settings::Theme::dark, "dark"}};
};
template <>
struct json::Enum<settings::WindowMode> {
  static constexpr std::string_view expected = "a window mode";
  static constexpr std::pair<settings::WindowMode, std::string_view> values[] = {
      {settings::WindowMode::Windowed, "Windowed"},
      {settings::WindowMode::Maximized, "Maximized"},
      {settings::WindowMode::Fullscreen, "Fullscreen"}};
};
template <>
struct json::Enum<settings::Mode> {
  static constexpr std::string_view expected = "a residence mode";
  static constexpr std::pair<settings::Mode, std::string_view> values[] = {
      {settings::Mode::off, "off"}, {settings::Mode::on, "on"}, {settings::Mode::paused, "paused"}};
};
// These names are what files hold, so renaming an enumerator in C++ is harmless while changing a
// string here makes older text unreadable for that value. Because the step key is lenient, such a
// loss would show up as a silent return to detect.
template <>
struct json::Enum<settings::Step> {
  static constexpr std::string_view expected = "an onboarding step";
  static constexpr std::pair<settings::Step, std::string_view> values[] = {
      {settings::Step::detect, "detect"}, {settings::Step::sign_in, "sign_in"}, {settings::Step::choose, "choose"}};
};
template <>
struct json::Enum<settings::InitialSetup> {
  static constexpr std::string_view expected = "a setup stage";
  static constexpr std::pair<settings::InitialSetup, std::string_view> values[] = {
      {settings::InitialSetup::Theme, "Theme"}, {settings::InitialSetup::Cli, "Cli"}};
};

// The order of the fields matters twice: it is the order of keys on writing and the meaning of
// positions when the record comes as an array. In [1, 2, 800, 600, "Fullscreen"] the fifth element
// is mode, so inserting a field in the middle would shift the later ones.
template <>
struct json::Record<settings::WindowState> {
  using S = settings::WindowState;
  static constexpr std::string_view expected = "a window state";
  static constexpr std::tuple fields{json::field("x", &S::x), json::field("y", &S::y),
                                     json::field("width", &S::width), json::field("height", &S::height),
                                     json::field("mode", &S::mode)};
};
// Since each key may be absent, an array may also stop early: ["cmd-p"] sets palette and leaves
// open and close empty.
template <>
struct json::Record<settings::Shortcuts> {
  using S = settings::Shortcuts;
  static constexpr std::string_view expected = "shortcut preferences";
  static constexpr std::tuple fields{json::field("palette", &S::palette).or_default(),
                                     json::field("open", &S::open).or_default(),
                                     json::field("close", &S::close).or_default()};
};
template <>
struct json::Record<settings::StorageRules> {
  using S = settings::StorageRules;
  static constexpr std::string_view expected = "storage rules";
  static constexpr std::tuple fields{json::field("automatic", &S::automatic).or_default(),
                                     json::field("merged", &S::merged).or_default(),
                                     json::field("notify", &S::notify).or_default()};
};
// Four keys show three treatments. A wrong type for done or branch fails the record, a wrong step
// falls back to its default, and model may be absent simply because its member is an optional.
template <>
struct json::Record<settings::Onboarding> {
  using S = settings::Onboarding;
  static constexpr std::string_view expected = "an onboarding record";
  static constexpr std::tuple fields{
      json::field("done", &S::done).or_default(), json::field("step", &S::step).lenient(),
      json::field("model", &S::model), json::field("branch", &S::branch).or_default()};
};
template <>
struct json::Record<settings::Settings> {
  using S = settings::Settings;
  static constexpr std::string_view expected = "a settings object";
  // The markers combine independently. or_default() allows an absent key but still refuses a wrong
  // type or a null, lenient() also turns an unreadable value into the default, and
  // omit_when_empty() acts on writing alone. A plain optional member, such as active, may be
  // absent or null and is written as null. New keys belong at the end, since an array form assigns
  // elements by this order.
  static constexpr std::tuple fields{
      json::field("format", &S::format).or_default(),
      json::field("tabs", &S::tabs).or_default(),
      json::field("active", &S::active),
      json::field("worker_retries", &S::worker_retries).lenient().omit_when_empty(),
      json::field("window", &S::window),
      json::field("panel_width", &S::panel_width).or_default(),
      json::field("theme", &S::theme).or_default(),
      json::field("initial_setup", &S::initial_setup).omit_when_empty(),
      json::field("storage_rules", &S::storage_rules).or_default(),
      json::field("storage_checked", &S::storage_checked).or_default(),
      json::field("execution_limits", &S::execution_limits).or_default(),
      json::field("bot_resident_mode", &S::bot_resident_mode).lenient(),
      json::field("shortcuts", &S::shortcuts).or_default(),
      json::field("gitlab_callback_port", &S::gitlab_callback_port).or_default(),
      json::field("onboarding", &S::onboarding).lenient(),
      json::field("allowed_commands", &S::allowed_commands).or_default().omit_when_empty(),
  };
};

// Transcript-shaped records: an internally tagged item flattened beside "parent", nested
// internally tagged unions, an externally tagged union, free-form JSON.
namespace transcript {

struct Clip {
  std::string text;
};
// Unlike the settings enumerations, this state has no fallback: its key is declared plain, so a
// prompt without a state is refused even though the member starts as waiting.
enum class PromptState { waiting, read };
struct Prompt {
  Clip text;
  PromptState state = PromptState::waiting;
};
struct Text {
  std::string text;
  bool active = false;
};
// An empty struct still needs a type of its own, because the alternative held by the variant is
// the whole information; in text it shows up as nothing but the tag.
struct Completed {};
struct Interrupted {};
struct Failed {
  std::string reason, message;
};
using Outcome = std::variant<Completed, Interrupted, Failed>;
struct Usage {
  std::uint64_t input = 0, output = 0;
};
// Outcome is a union inside a record that is itself an alternative of another union, so one turn
// carries two tags at different depths: "kind" on the message and "outcome" within the nested
// object.
struct Turn {
  Outcome outcome;
  std::uint64_t duration_ms = 0;
  Usage usage;
  std::optional<double> cost_usd;
};
struct Pending {};
struct Denied {
  std::optional<std::string> reason;
};
using PermissionState = std::variant<Pending, Denied>;
// The input stays a json::Value because its shape is up to the tool, while the fields around it
// are typed. That lets a message with any well-formed input be read and written again.
struct Tool {
  std::string name;
  json::Value input;
  bool input_cut = false;
  PermissionState state;
  std::vector<std::string> always;
};
using Item = std::variant<Prompt, Text, Turn, Tool>;
// In text the item has no key of its own; its keys lie beside parent in the same object. An
// alternative of Item therefore must not declare a key named "parent" or "kind", as either would
// clash.
struct Message {
  std::optional<std::string> parent;
  Item item;
};

// The three progress states are tagged from outside: the variant name is the single key of an
// object and the payload is its value, or the bare name when there is no payload.
struct Sending {};
struct Created {
  std::uint64_t id = 0, number = 0;
};
struct Linked {
  std::uint64_t number = 0;
};
using Progress = std::variant<Sending, Created, Linked>;

}  // namespace transcript

template <>
struct json::Enum<transcript::PromptState> {
  static constexpr std::string_view expected = "a prompt state";
  static constexpr std::pair<transcript::PromptState, std::string_view> values[] = {
      {transcript::PromptState::waiting, "waiting"}, {transcript::PromptState::read, "read"}};
};
// Wrapping the string in a record makes the user item's "text" an object, whereas the text item's
// "text" is a plain string. The same key thus has two types, and the tag decides which one
// applies.
template <>
struct json::Record<transcript::Clip> {
  static constexpr std::string_view expected = "a clipped text";
  static constexpr std::tuple fields{json::field("text", &transcript::Clip::text)};
};
template <>
struct json::Record<transcript::Prompt> {
  using S = transcript::Prompt;
  static constexpr std::string_view expected = "a prompt";
  static constexpr std::tuple fields{json::field("text", &S::text), json::field("state", &S::state)};
};
template <>
struct json::Record<transcript::Text> {
  using S = transcript::Text;
  static constexpr std::string_view expected = "a text item";
  // A false active is left out on writing and comes back as false through or_default(). The two
  // markers need each other here: omitting the key without allowing its absence would make the
  // writer produce text the reader refuses.
  static constexpr std::tuple fields{json::field("text", &S::text),
                                     json::field("active", &S::active).or_default().omit_when_empty()};
};
template <>
struct json::Record<transcript::Completed> {
  static constexpr std::string_view expected = "a completed outcome";
  // With no fields, the object holds just the tag, as in {"outcome":"completed"}.
  static constexpr std::tuple<> fields{};
};
template <>
struct json::Record<transcript::Interrupted> {
  static constexpr std::string_view expected = "an interrupted outcome";
  static constexpr std::tuple<> fields{};
};
template <>
struct json::Record<transcript::Failed> {
  using S = transcript::Failed;
  static constexpr std::string_view expected = "a failed outcome";
  static constexpr std::tuple fields{json::field("reason", &S::reason), json::field("message", &S::message)};
};
// The names pair with the variant's alternatives by position, so the list must keep the order of
// Outcome: "failed" is third because Failed is the third alternative. Reordering one without the
// other would attach names to the wrong types.
template <>
struct json::Union<transcript::Outcome> {
  static constexpr std::string_view expected = "a turn outcome";
  static constexpr json::Tagging tagging = json::internally_tagged("outcome");
  static constexpr std::string_view names[] = {"completed", "interrupted", "failed"};
};
template <>
struct json::Record<transcript::Usage> {
  using S = transcript::Usage;
  static constexpr std::string_view expected = "token usage";
  // Both counts are required, and their order gives the array form its meaning: [1,2] is input 1
  // and output 2, while [1] is refused with output as the missing key.
  static constexpr std::tuple fields{json::field("input", &S::input), json::field("output", &S::output)};
};
template <>
struct json::Record<transcript::Turn> {
  using S = transcript::Turn;
  static constexpr std::string_view expected = "a turn";
  // An absent cost is left out instead of being written as null. No or_default() is needed beside
  // it, since an optional member already accepts an absent key.
  static constexpr std::tuple fields{json::field("outcome", &S::outcome), json::field("duration_ms", &S::duration_ms),
                                     json::field("usage", &S::usage),
                                     json::field("cost_usd", &S::cost_usd).omit_when_empty()};
};
template <>
struct json::Record<transcript::Pending> {
  static constexpr std::string_view expected = "a pending state";
  static constexpr std::tuple<> fields{};
};
template <>
struct json::Record<transcript::Denied> {
  static constexpr std::string_view expected = "a denied state";
  // Without omit_when_empty() a missing reason is written as null, so a plain denial becomes
  // {"state":"denied","reason":null}. Compare cost_usd, also an optional, which disappears from
  // the text.
  static constexpr std::tuple fields{json::field("reason", &transcript::Denied::reason)};
};
template <>
struct json::Union<transcript::PermissionState> {
  static constexpr std::string_view expected = "a permission state";
  // The tag shares its name with the key that holds this union in a tool item, giving
  // "state":{"state":"pending"}. They do not collide because they sit in different objects.
  static constexpr json::Tagging tagging = json::internally_tagged("state");
  static constexpr std::string_view names[] = {"pending", "denied"};
};
template <>
struct json::Record<transcript::Tool> {
  using S = transcript::Tool;
  static constexpr std::string_view expected = "a tool item";
  static constexpr std::tuple fields{json::field("name", &S::name), json::field("input", &S::input),
                                     json::field("input_cut", &S::input_cut).or_default().omit_when_empty(),
                                     json::field("state", &S::state),
                                     json::field("always", &S::always).or_default().omit_when_empty()};
};
// The names differ from the type names, so the list order is the sole link: "user" stands for
// Prompt because both come first. Adding an alternative to Item means adding its name at the same
// place here.
template <>
struct json::Union<transcript::Item> {
  static constexpr std::string_view expected = "a transcript item";
  static constexpr json::Tagging tagging = json::internally_tagged("kind");
  static constexpr std::string_view names[] = {"user", "text", "turn", "tool"};
};
template <>
struct json::Record<transcript::Message> {
  using S = transcript::Message;
  static constexpr std::string_view expected = "a message";
  // flatten() merges the item's keys into the message's own object. Since parent is declared
  // first, the output starts with parent when it is set and continues with the kind tag. A record
  // with a flattened part has no positional form, so an array is refused as the wrong type.
  static constexpr std::tuple fields{json::field("parent", &S::parent).omit_when_empty(), json::flatten(&S::item)};
};
template <>
struct json::Record<transcript::Sending> {
  static constexpr std::string_view expected = "a sending state";
  static constexpr std::tuple<> fields{};
};
template <>
struct json::Record<transcript::Created> {
  using S = transcript::Created;
  static constexpr std::string_view expected = "a created issue";
  static constexpr std::tuple fields{json::field("id", &S::id), json::field("number", &S::number)};
};
template <>
struct json::Record<transcript::Linked> {
  static constexpr std::string_view expected = "a linked issue";
  static constexpr std::tuple fields{json::field("number", &transcript::Linked::number)};
};
// An externally tagged union needs no tag name, as the variant name itself becomes the key. The
// position rule for names holds here too: index 1 is both "created" and Created.
template <>
struct json::Union<transcript::Progress> {
  static constexpr std::string_view expected = "an issue progress";
  static constexpr json::Tagging tagging = json::externally_tagged;
  static constexpr std::string_view names[] = {"sending", "created", "linked"};
};

namespace {

using settings::Settings;

// One row of a read table. The views do not own their characters, so a row may refer only to
// literals or to strings that outlive the tests. An error kind without a key means the reported
// key must be empty, not that the key goes unchecked.
struct ReadCase {
  const char* name;  // the test's name: letters and digits only
  std::string_view text;
  std::optional<json::ErrorKind> error = std::nullopt;  // none: the text reads
  std::string_view key = {};                             // the key or variant the error names
};

// Reads the case's text as a T: it reads, or it is refused with the case's kind and key.
template <class T>
void expect_read_follows(const ReadCase& c) {
  // The result holds either a value or an error, and error() may be called only in the second
  // case. The message streamed into EXPECT_TRUE is evaluated only when the check fails, which is
  // exactly when an error exists.
  auto read = json::read<T>(c.text);
  if (!c.error) {
    EXPECT_TRUE(read) << read.error().message();
    return;
  }
  // ASSERT_FALSE leaves this helper before the error is touched if the text was read after all. It
  // ends the helper alone, so a caller that loops over rows goes on to the next one.
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), *c.error) << read.error().message();
  EXPECT_EQ(read.error().key(), c.key) << read.error().message();
}

// 128 opening brackets reach the nesting limit: the message expected further down points at column
// 128, the last opening bracket. The closing brackets make the text well formed, so depth is its
// sole defect.
const std::string one_hundred_twenty_eight = std::string(128, '[') + std::string(128, ']');
// The object counts as one level and the 127 arrays bring the total to 128. As "x" is not a known
// key, this shows that the depth limit applies to values that are going to be skipped as well.
const std::string deep_unknown_value = R"({"x": )" + std::string(127, '[') + std::string(127, ']') + "}";

// Leniency and skipping concern values, not syntax: a malformed value fails the read even under a
// lenient or unknown key, and a repeated lenient key is still a duplicate. A repeated key inside
// the lenient worker_retries map, however, makes just that map unreadable, so it ends up empty and
// the text reads. Rows that refer to a string built at run time need that string defined above,
// because initialisation within a file follows the order of definition.
const ReadCase settings_cases[] = {
    {"EmptyObject", "{}"},
    {"UnknownKeySkipped", R"({"later_key": {"a": [1, 2]}})"},
    {"UnknownKeyMalformedValue", R"({"later_key": [1, 2}, "format": 1})", json::ErrorKind::InvalidJson},
    {"UnknownKeyTooDeep", deep_unknown_value, json::ErrorKind::RecursionLimitExceeded},
    {"KeysAreCaseSensitive", R"({"Format": "skipped"})"},
    {"TrailingText", R"({"format": 1} x)", json::ErrorKind::TrailingCharacters},
    {"NotAnObject", R"("settings")", json::ErrorKind::InvalidType},
    // Duplicates and nulls.
    {"DuplicateKey", R"({"tabs": [], "format": 1, "tabs": ["/a"]})", json::ErrorKind::DuplicateField, "tabs"},
    {"DuplicateLenientKey", R"({"bot_resident_mode": 1, "bot_resident_mode": 2})", json::ErrorKind::DuplicateField,
     "bot_resident_mode"},
    {"DuplicateInsideNested", R"({"window": {"x": 1, "x": 2}})", json::ErrorKind::DuplicateField, "x"},
    {"DuplicateMapKey", R"({"storage_checked": 1, "worker_retries": {"a": 1, "a": 2}})"},  // lenient: empties
    {"NullForList", R"({"tabs": null})", json::ErrorKind::InvalidType},
    {"NullForOptional", R"({"active": null, "window": null, "initial_setup": null})"},
    // Integers.
    {"FormatMissing", R"({"tabs": []})"},
    {"FormatNegative", R"({"format": -1})", json::ErrorKind::OutOfRange},
    {"FormatNull", R"({"format": null})", json::ErrorKind::InvalidType},
    {"FormatFraction", R"({"format": 1.5})", json::ErrorKind::InvalidType},
    {"FormatIntegralFraction", R"({"format": 1.0})", json::ErrorKind::InvalidType},
    {"FormatText", R"({"format": "1"})", json::ErrorKind::InvalidType},
    {"PortAtLimit", R"({"gitlab_callback_port": 65535})"},
    {"PortZero", R"({"gitlab_callback_port": 0})"},
    {"PortOverflow", R"({"gitlab_callback_port": 65536})", json::ErrorKind::OutOfRange},
    {"StampAtLimit", R"({"storage_checked": 18446744073709551615})"},
    {"StampBeyond64Bits", R"({"storage_checked": 18446744073709551616})", json::ErrorKind::OutOfRange},
    {"StampNegative", R"({"storage_checked": -1})", json::ErrorKind::OutOfRange},
    {"LimitsExact", R"({"execution_limits": [1, 0, 255]})"},
    {"LimitsTooShort", R"({"execution_limits": [3, 2]})", json::ErrorKind::InvalidLength},
    {"LimitsTooLong", R"({"execution_limits": [3, 2, 5, 1]})", json::ErrorKind::InvalidLength},
    {"LimitsOverflow", R"({"execution_limits": [3, 2, 256]})", json::ErrorKind::OutOfRange},
    // Floats.
    {"WidthInteger", R"({"panel_width": 240})"},
    {"WidthBeyondFloat", R"({"panel_width": 1e39})"},
    {"WidthText", R"({"panel_width": "400"})", json::ErrorKind::InvalidType},
    // Enumerations.
    {"ThemeName", R"({"theme": "dark"})"},
    {"ThemeUnitObject", R"({"theme": {"dark": null}})"},
    {"ThemeCapitalised", R"({"theme": "Dark"})", json::ErrorKind::UnknownVariant, "Dark"},
    {"ThemeUnknown", R"({"theme": "blue"})", json::ErrorKind::UnknownVariant, "blue"},
    {"ThemeUnknownInObject", R"({"theme": {"blue": null}})", json::ErrorKind::UnknownVariant, "blue"},
    {"ThemeObjectWithValue", R"({"theme": {"dark": 1}})", json::ErrorKind::InvalidType},
    {"ThemeObjectTwoKeys", R"({"theme": {"dark": null, "light": null}})", json::ErrorKind::InvalidType},
    {"ThemeIndex", R"({"theme": 2})", json::ErrorKind::InvalidType},
    {"SetupNullNotWritten", R"({"initial_setup": "Cli"})"},
    // Lenient keys.
    {"LenientTrue", R"({"bot_resident_mode": true})"},
    {"LenientNumber", R"({"bot_resident_mode": 3})"},
    {"LenientUnknownName", R"({"bot_resident_mode": "sideways"})"},
    {"LenientNull", R"({"bot_resident_mode": null})"},
    {"LenientMalformed", R"({"bot_resident_mode": tru})", json::ErrorKind::InvalidJson},
    {"LenientMapFromArray", R"({"worker_retries": []})"},
    {"LenientMapBadCount", R"({"worker_retries": {"a": 1, "b": -1}})"},
    {"LenientRecordFromNumber", R"({"onboarding": 5})"},
    {"LenientRecordBadStrictKey", R"({"onboarding": {"done": "yes"}})"},
    {"LenientInnerKey", R"({"onboarding": {"done": true, "step": "nowhere"}})"},
    // Nested records.
    {"WindowComplete", R"({"window": {"x": 1, "y": 2.5, "width": 800, "height": 600, "mode": "Maximized"}})"},
    {"WindowMissingMode", R"({"window": {"x": 1, "y": 2, "width": 800, "height": 600}})",
     json::ErrorKind::MissingField, "mode"},
    {"WindowWrongType", R"({"window": "maximized"})", json::ErrorKind::InvalidType},
    {"RulesEmpty", R"({"storage_rules": {}})"},
    {"RulesWrongType", R"({"storage_rules": {"merged": 1}})", json::ErrorKind::InvalidType},
    // Positional arrays.
    {"TopLevelArray", "[1]"},
    {"TopLevelArrayLenientStaysLenient", R"([1, [], null, {}, null, 400.0, "system", null, {}, 0, [3, 2, 5], true])"},
    {"TopLevelArrayStrictStaysStrict", R"([1, [], null, {}, null, 400.0, "System"])", json::ErrorKind::UnknownVariant,
     "System"},
    {"TopLevelArrayTooLong", "[1, [], null, {}, null, 400.0, \"system\", null, {}, 0, [3, 2, 5], \"off\", {}, "
                             "8765, {}, [], 17]",
     json::ErrorKind::InvalidLength},
    {"WindowArray", R"({"window": [1, 2, 800, 600, "Fullscreen"]})"},
    {"WindowArrayShort", R"({"window": [1, 2, 800, 600]})", json::ErrorKind::MissingField, "mode"},
    {"WindowArrayLong", R"({"window": [1, 2, 800, 600, "Fullscreen", 1]})", json::ErrorKind::InvalidLength},
    {"ShortcutsArrayOfOne", R"({"shortcuts": ["cmd-p"]})"},
};

// Each table has a fixture class of its own, so the two suites keep separate names and a case name
// such as UnknownKeySkipped may appear in both.
class ReadSettings : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadSettings, FollowsTheTable) { expect_read_follows<Settings>(GetParam()); }

// The row's name becomes the end of the test name, as in
// Json/ReadSettings.FollowsTheTable/PortZero. Names must therefore be unique within the table, or
// registering the tests fails.
INSTANTIATE_TEST_SUITE_P(Json, ReadSettings, testing::ValuesIn(settings_cases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Uses EXPECT rather than ASSERT because a function that returns a value cannot contain ASSERT.
// After a failed read it returns default settings so that the caller can go on; the failure is
// already recorded, so a later check that happens to match a default cannot hide it.
Settings read_settings(std::string_view text) {
  auto read = json::read<Settings>(text);
  EXPECT_TRUE(read) << read.error().message();
  return read ? *read : Settings{};
}

// The expected numbers repeat the initialisers in Settings on purpose: a changed default must fail
// here, since it would alter what an existing file without the key means.
TEST(ReadRecord, MissingKeysTakeTheRecordDefaults) {
  const Settings settings = read_settings("{}");
  EXPECT_EQ(settings.format, 1);
  EXPECT_EQ(settings.panel_width, 400.0f);
  EXPECT_EQ(settings.execution_limits, (std::array<std::uint8_t, 3>{3, 2, 5}));
  EXPECT_EQ(settings.gitlab_callback_port, 8765);
  EXPECT_TRUE(settings.storage_rules.merged);
  EXPECT_FALSE(settings.storage_rules.automatic);
  EXPECT_FALSE(settings.window);
}

// A name without a payload may also come as an object with that name as its one key and null as
// the value. Both forms must give the same enumerator; the table covers the refused variations,
// such as a value other than null or two keys.
TEST(ReadRecord, EnumerationFormsReadTheSameValue) {
  EXPECT_EQ(read_settings(R"({"theme": "dark"})").theme, settings::Theme::dark);
  EXPECT_EQ(read_settings(R"({"theme": {"dark": null}})").theme, settings::Theme::dark);
}

TEST(ReadRecord, LenientKeysFallBackToTheirDefaults) {
  EXPECT_EQ(read_settings(R"({"bot_resident_mode": "paused"})").bot_resident_mode, settings::Mode::paused);
  EXPECT_EQ(read_settings(R"({"bot_resident_mode": true})").bot_resident_mode, settings::Mode::off);
  // One bad count empties the whole map. The entry "a": 1 is fine by itself and is still dropped,
  // because leniency applies to the value of the key, not to single entries.
  EXPECT_TRUE(read_settings(R"({"worker_retries": {"a": 1, "b": -1}})").worker_retries.empty());
  EXPECT_EQ(read_settings(R"({"worker_retries": {"a": 1}})").worker_retries.at("a"), 1u);

  const Settings inner = read_settings(R"({"onboarding": {"done": true, "step": "nowhere", "branch": "b"}})");
  EXPECT_TRUE(inner.onboarding.done);
  // The innermost lenient key absorbs the error. The unknown step falls back to detect by itself,
  // so the record around it never fails and keeps done and branch from the text.
  EXPECT_EQ(inner.onboarding.step, settings::Step::detect);
  EXPECT_EQ(inner.onboarding.branch, "b");

  // A bad strict key inside a lenient record sends the whole record to its default.
  const Settings whole = read_settings(R"({"onboarding": {"branch": "b", "done": "yes"}})");
  EXPECT_FALSE(whole.onboarding.done);
  // The branch stands before the bad key in the text, so an empty branch shows that values read
  // before the failure are discarded instead of being left in a half-filled record.
  EXPECT_EQ(whole.onboarding.branch, "");
}

// Elements go to fields by declared position, and running out of elements equals leaving out the
// remaining keys. So [1] sets format and defaults the rest, a window of four elements fails for
// lack of mode, and an array with more elements than fields is refused for its length.
TEST(ReadRecord, PositionalArraysFillFieldsInOrder) {
  const Settings settings = read_settings(R"({"window": [1, 2.5, 800, 600, "Maximized"], "shortcuts": ["cmd-p"]})");
  ASSERT_TRUE(settings.window);
  EXPECT_EQ(settings.window->y, 2.5f);
  EXPECT_EQ(settings.window->mode, settings::WindowMode::Maximized);
  EXPECT_EQ(settings.shortcuts.palette, "cmd-p");
  EXPECT_EQ(settings.shortcuts.open, "");
  EXPECT_EQ(read_settings("[1]").format, 1);
}

// The largest finite float is about 3.4e38, so 1e39 becomes infinity. Floats differ here from
// integers, where a number outside the type's range is an error.
TEST(ReadRecord, FloatBeyondItsWidthIsInfinite) {
  EXPECT_TRUE(std::isinf(read_settings(R"({"panel_width": 1e39})").panel_width));
  EXPECT_EQ(read_settings(R"({"panel_width": 240})").panel_width, 240.0f);
}

// Lines and columns count from 1. Each position points at what is wrong: a repeated key or bad
// value at its first character, and a missing field at the closing brace, the first place where
// its absence is certain.
TEST(ReadRecord, ErrorsCarryLineAndColumn) {
  const struct {
    std::string_view text;
    json::Position position;
  } cases[] = {
      {"{\n  \"tabs\": [],\n  \"tabs\": []\n}", {3, 3}},                            // the second key
      {"{\n  \"theme\": \"blue\"\n}", {2, 12}},                                      // the name
      {"{\n  \"window\": {\"x\": 1, \"y\": 2, \"width\": 3, \"height\": 4}\n}", {2, 53}},  // the closing brace
      {"{\n  \"format\": -1\n}", {2, 13}},                                          // the number
      {"{\"format\": 1}\n\n  x", {3, 3}},                                           // the trailing character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::read<Settings>(c.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().position(), c.position) << read.error().message();
  }
}

// The texts are ours and fixed; this is the one place that compares them.
TEST(ReadRecord, ErrorTexts) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {R"({"window": {"x": 1, "y": 2, "width": 3, "height": 4}})", "missing field `mode` at line 1 column 52"},
      {R"({"tabs": [], "tabs": []})", "duplicate field `tabs` at line 1 column 14"},
      {R"({"theme": "blue"})", "unknown variant `blue`, expected one of `system`, `light`, `dark` at line 1 column 11"},
      {R"({"window": true})", "invalid type: expected a window state, found a boolean at line 1 column 12"},
      {R"({"format": 1.5})", "invalid type: expected an unsigned 16-bit integer, found a floating-point number at line 1 "
                             "column 12"},
      {R"({"gitlab_callback_port": 65536})",
       "invalid value: integer `65536`, expected an unsigned 16-bit integer at line 1 column 26"},
      {R"({"execution_limits": [3, 2]})", "invalid length 2, expected 3 elements at line 1 column 27"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {std::string_view(one_hundred_twenty_eight), "recursion limit exceeded at line 1 column 128"},
      {"{", "invalid JSON at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::read<Settings>(c.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), c.message);
  }
}

// The text has no final newline and fixes several choices of the writer: two-space indentation,
// non-ASCII characters kept as they are, quotes and line breaks escaped, and whole floats given a
// decimal point. initial_setup and allowed_commands are missing because they are empty, which also
// leaves onboarding as the last key, with no comma after it.
const std::string golden_settings =
    "{\n"
    "  \"format\": 1,\n"
    "  \"tabs\": [\n"
    "    \"/w/app\",\n"
    "    \"/w/저장소 \\\"quoted\\\"\\n\"\n"
    "  ],\n"
    "  \"active\": null,\n"
    "  \"worker_retries\": {\n"
    "    \"a\": 2\n"
    "  },\n"
    "  \"window\": {\n"
    "    \"x\": 10.5,\n"
    "    \"y\": 0.0,\n"
    "    \"width\": 1280.0,\n"
    "    \"height\": 0.1,\n"
    "    \"mode\": \"Maximized\"\n"
    "  },\n"
    "  \"panel_width\": 400.0,\n"
    "  \"theme\": \"dark\",\n"
    "  \"storage_rules\": {\n"
    "    \"automatic\": false,\n"
    "    \"merged\": true,\n"
    "    \"notify\": true\n"
    "  },\n"
    "  \"storage_checked\": 18446744073709551615,\n"
    "  \"execution_limits\": [\n"
    "    3,\n"
    "    2,\n"
    "    5\n"
    "  ],\n"
    "  \"bot_resident_mode\": \"off\",\n"
    "  \"shortcuts\": {\n"
    "    \"palette\": \"\",\n"
    "    \"open\": \"cmd-o\",\n"
    "    \"close\": \"\"\n"
    "  },\n"
    "  \"gitlab_callback_port\": 8765,\n"
    "  \"onboarding\": {\n"
    "    \"done\": false,\n"
    "    \"step\": \"detect\",\n"
    "    \"model\": null,\n"
    "    \"branch\": \"\"\n"
    "  }\n"
    "}";

TEST(WriteRecord, PrettyFormInDeclaredOrderWithOmittedKeys) {
  Settings settings;
  settings.tabs = {"/w/app", "/w/저장소 \"quoted\"\n"};
  settings.worker_retries = {{"a", 2}};
  // The 0.1f checks that a float is written with the digits its own width needs. Widened to double
  // first, it would come out as 0.10000000149011612 and the file would change on being saved.
  settings.window = settings::WindowState{10.5f, 0.0f, 1280.0f, 0.1f, settings::WindowMode::Maximized};
  settings.theme = settings::Theme::dark;
  // This is the largest 64-bit value, which a double cannot hold: passing through one would round
  // it to 18446744073709551616. Its exact return shows that integers keep an integer path.
  settings.storage_checked = 18446744073709551615u;
  settings.shortcuts.open = "cmd-o";
  EXPECT_EQ(json::write(settings, json::Style::Pretty), golden_settings);
}

TEST(WriteRecord, RoundTripIsByteIdentical) {
  // The added newline stands for a file that ends in one. Whitespace after the value is accepted,
  // unlike other trailing text, and it is not kept, so the rewritten text equals the golden one
  // without it.
  auto read = json::read<Settings>(golden_settings + "\n");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(json::write(*read, json::Style::Pretty), golden_settings);

  // The defaults: omitted keys stay out, null optionals are written, and the text reads back the same.
  const std::string defaults = json::write(Settings{}, json::Style::Pretty);
  EXPECT_EQ(defaults.find("initial_setup"), std::string::npos);
  EXPECT_EQ(defaults.find("allowed_commands"), std::string::npos);
  EXPECT_EQ(defaults.find("worker_retries"), std::string::npos);
  // active is empty as well, yet it appears as null, because its field has no omit_when_empty().
  EXPECT_NE(defaults.find("\"active\": null"), std::string::npos);
  auto again = json::read<Settings>(defaults);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(json::write(*again, json::Style::Pretty), defaults);

  Settings with_setup;
  with_setup.initial_setup = settings::InitialSetup::Cli;
  with_setup.allowed_commands = {"git status"};
  const std::string compact = json::write(with_setup);
  EXPECT_NE(compact.find(R"("initial_setup":"Cli")"), std::string::npos);
  // The closing brace in the searched text is deliberate: it proves that allowed_commands is the
  // last key, in line with its place in the field list.
  EXPECT_NE(compact.find(R"("allowed_commands":["git status"]})"), std::string::npos);
}

// ----------------------------------------------------------------------------------------------
// Unions.

using transcript::Message;

// The tag may stand anywhere in the object, so the reader cannot settle the type of "text" until
// it has found "kind". Duplicate, missing and unknown-key rules apply to the flattened object as a
// whole: a second "text" is refused, "later" is skipped. A nested union reports its own key, so an
// empty permission state lacks "state", not "kind".
const ReadCase message_cases[] = {
    {"Prompt", R"({"kind":"user","text":{"text":"hi"},"state":"waiting"})"},
    {"TagAnywhere", R"({"text":{"text":"hi"},"state":"read","kind":"user"})"},
    {"ParentNull", R"({"parent":null,"kind":"text","text":"a"})"},
    {"ParentNumber", R"({"parent":1,"kind":"text","text":"a"})", json::ErrorKind::InvalidType},
    {"TagMissing", R"({"text":"a"})", json::ErrorKind::MissingField, "kind"},
    {"TagTwice", R"({"kind":"text","text":"a","kind":"text"})", json::ErrorKind::DuplicateField, "kind"},
    {"TagUnknown", R"({"kind":"tool_use","name":"x"})", json::ErrorKind::UnknownVariant, "tool_use"},
    {"TagWrongCase", R"({"kind":"Text","text":"a"})", json::ErrorKind::UnknownVariant, "Text"},
    {"TagNotAString", R"({"kind":1,"text":"a"})", json::ErrorKind::InvalidType},
    {"ItemKeyTwice", R"({"kind":"text","text":"a","text":"b"})", json::ErrorKind::DuplicateField, "text"},
    {"ItemKeyMissing", R"({"kind":"text"})", json::ErrorKind::MissingField, "text"},
    {"UnknownKeySkipped", R"({"kind":"text","text":"a","later":[1]})"},
    {"TurnCompleted", R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":9,"usage":{"input":1,"output":2}})"},
    {"TurnFailed", R"({"kind":"turn","outcome":{"outcome":"failed","reason":"r","message":"m"},"duration_ms":9,)"
                   R"("usage":[1,2]})"},
    {"TurnFailedMissingMessage", R"({"kind":"turn","outcome":{"reason":"r","outcome":"failed"},"duration_ms":9,)"
                                 R"("usage":[1,2]})",
     json::ErrorKind::MissingField, "message"},
    {"TurnOutcomeUnknown", R"({"kind":"turn","outcome":{"outcome":"done"},"duration_ms":9,"usage":[1,2]})",
     json::ErrorKind::UnknownVariant, "done"},
    {"TurnUsageShort", R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":9,"usage":[1]})",
     json::ErrorKind::MissingField, "output"},
    {"ToolAnyInput", R"({"kind":"tool","name":"Bash","input":{"b":[1,2.0,{}],"a":null},"state":{"state":"pending"}})"},
    {"ToolStateMissing", R"({"kind":"tool","name":"Bash","input":{},"state":{}})", json::ErrorKind::MissingField,
     "state"},
    {"MessageAsArray", R"(["p",{"kind":"text"}])", json::ErrorKind::InvalidType},
};

class ReadMessage : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadMessage, FollowsTheTable) { expect_read_follows<Message>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Json, ReadMessage, testing::ValuesIn(message_cases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Each row is written, compared with the exact text, read back and written again. The second
// writing stands in for comparing messages, as these structs define no equality operator.
TEST(WriteUnion, InternallyTaggedTagFirstAfterParent) {
  const struct {
    Message message;
    std::string_view text;
  } cases[] = {
      {Message{std::nullopt, transcript::Prompt{{"hi"}, transcript::PromptState::waiting}},
       R"({"kind":"user","text":{"text":"hi"},"state":"waiting"})"},
      {Message{std::nullopt, transcript::Turn{transcript::Completed{}, 900, {10, 5}, std::nullopt}},
       R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":900,"usage":{"input":10,"output":5}})"},
      {Message{"call-1", transcript::Text{"a", true}}, R"({"parent":"call-1","kind":"text","text":"a","active":true})"},
      {Message{std::nullopt, transcript::Text{"a", false}}, R"({"kind":"text","text":"a"})"},
      {Message{std::nullopt, transcript::Turn{transcript::Failed{"r", "m"}, 1, {0, 0}, 0.25}},
       R"({"kind":"turn","outcome":{"outcome":"failed","reason":"r","message":"m"},"duration_ms":1,)"
       R"("usage":{"input":0,"output":0},"cost_usd":0.25})"},
      {Message{std::nullopt, transcript::Tool{"Bash", json::Value(nullptr), false, transcript::Denied{}, {}}},
       R"({"kind":"tool","name":"Bash","input":null,"state":{"state":"denied","reason":null}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = json::write(c.message);
    EXPECT_EQ(text, c.text);
    auto read = json::read<Message>(text);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(json::write(*read), text);
  }
}

// The free-form input has the key "z" twice, and both entries survive in their original order. A
// json::Value therefore acts as a list of entries, not as a map, and the duplicate check belongs
// to typed records and maps.
TEST(ReadUnion, FreeFormValuesAreKeptAsGiven) {
  const std::string text =
      R"({"kind":"tool","name":"Bash","input":{"z":1,"a":[2.5,-1,"x"],"z":{}},"input_cut":true,)"
      R"("state":{"state":"pending"},"always":["git status"]})";
  auto read = json::read<Message>(text);
  ASSERT_TRUE(read) << read.error().message();
  // std::get throws if the item holds another alternative, so a tag matched to the wrong type
  // fails the test here.
  const auto& tool = std::get<transcript::Tool>(read->item);
  EXPECT_TRUE(tool.input_cut);
  EXPECT_EQ(json::write(tool.input), R"({"z":1,"a":[2.5,-1,"x"],"z":{}})");
  EXPECT_EQ(json::write(*read), text);
}

// The bare name works only for an alternative without fields: "sending" reads but "created" is
// refused, since its payload is missing. For such an alternative the object form takes null and
// not {}. Payload records follow the usual rules, so an unknown key is skipped and {"linked":[12]}
// fills number by position.
TEST(ReadUnion, ExternallyTaggedForms) {
  using transcript::Progress;
  const struct {
    std::string_view text;
    std::optional<json::ErrorKind> error;
    // Compared only when the row has no error, so rows that expect a refusal leave it at zero.
    std::size_t index = 0;
  } cases[] = {
      {R"("sending")", std::nullopt, 0},
      {R"({"sending":null})", std::nullopt, 0},
      {R"({"created":{"number":12,"id":7,"later":1}})", std::nullopt, 1},
      {R"({"linked":[12]})", std::nullopt, 2},
      {R"("created")", json::ErrorKind::InvalidType},
      {R"({"sending":{}})", json::ErrorKind::InvalidType},
      {R"({"created":{"id":7}})", json::ErrorKind::MissingField},
      {R"("published")", json::ErrorKind::UnknownVariant},
      {R"({"created":{"id":1,"number":2},"linked":{"number":2}})", json::ErrorKind::InvalidType},
      {R"(3)", json::ErrorKind::InvalidType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::read<Progress>(c.text);
    if (!c.error) {
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_EQ(read->index(), c.index);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind(), *c.error) << read.error().message();
    }
  }
  // Writing picks one form out of those accepted on reading: the bare name for an empty
  // alternative, and otherwise an object with keys in declared order. The earlier row with number
  // before id would thus not come back in the order it was given.
  EXPECT_EQ(json::write(Progress{transcript::Sending{}}), R"("sending")");
  EXPECT_EQ(json::write(Progress{transcript::Created{7, 12}}), R"({"created":{"id":7,"number":12}})");
  EXPECT_EQ(json::write(Progress{transcript::Linked{12}}), R"({"linked":{"number":12}})");
  auto unknown = json::read<Progress>(R"("published")");
  ASSERT_FALSE(unknown);
  // problem() is the text without the position, whereas message() adds the position when there is
  // one.
  EXPECT_EQ(unknown.error().problem(), "unknown variant `published`, expected one of `sending`, `created`, `linked`");
}

}  // namespace

// A request format that refuses keys it does not know, except in one kind.
namespace request {

struct WorkerStatus {
  std::optional<std::string> worker;
};
struct IssueList {
  std::uint32_t page = 0;
};
struct WorkerInbox {};
using Request = std::variant<WorkerStatus, IssueList, WorkerInbox>;

}  // namespace request

template <>
struct json::Record<request::WorkerStatus> {
  static constexpr std::string_view expected = "a worker status request";
  // The refusal is declared on the record, not on the union, so each kind of request chooses for
  // itself. The tag is not counted as an unknown key, although it is absent from the field list.
  static constexpr json::UnknownKeys unknown_keys = json::UnknownKeys::Refuse;
  static constexpr std::tuple fields{json::field("worker", &request::WorkerStatus::worker).omit_when_empty()};
};
template <>
struct json::Record<request::IssueList> {
  static constexpr std::string_view expected = "an issue list request";
  static constexpr json::UnknownKeys unknown_keys = json::UnknownKeys::Refuse;
  // The key is required even though the member starts at 0, since only or_default() or an optional
  // member allows absence. Without this a request lacking its page would quietly ask for page 0.
  static constexpr std::tuple fields{json::field("page", &request::IssueList::page)};
};
template <>
struct json::Record<request::WorkerInbox> {
  static constexpr std::string_view expected = "a worker inbox request";
  // No unknown_keys is declared, so the default applies and extra keys are skipped. This is the
  // one kind of request that accepts them.
  static constexpr std::tuple<> fields{};
};
template <>
struct json::Union<request::Request> {
  static constexpr std::string_view expected = "a request";
  static constexpr json::Tagging tagging = json::internally_tagged("command");
  static constexpr std::string_view names[] = {"worker_status", "issue_list", "worker_inbox"};
};

namespace {

// A key is judged against the fields of the chosen kind, so "page" is refused in a worker_status
// request although issue_list knows it.
TEST(ReadUnion, RefusedUnknownKeys) {
  const ReadCase cases[] = {
      {"StatusAlone", R"({"command":"worker_status"})"},
      {"TagLast", R"({"page":2,"command":"issue_list"})"},
      {"UnknownKey", R"({"command":"issue_list","page":2,"limit":5})", json::ErrorKind::UnknownField, "limit"},
      {"OtherKindsKey", R"({"command":"worker_status","page":2})", json::ErrorKind::UnknownField, "page"},
      {"InboxIgnoresKeys", R"({"command":"worker_inbox","anything":[1]})"},
      {"PageNegative", R"({"command":"issue_list","page":-2})", json::ErrorKind::OutOfRange},
      {"PageNull", R"({"command":"issue_list","page":null})", json::ErrorKind::InvalidType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_read_follows<request::Request>(c);
  }
  // Two things are wrong here, as limit is unknown and page is missing. The unknown key is the one
  // reported, at column 25 where it starts, and the list of expected keys leaves out the tag.
  auto unknown = json::read<request::Request>(R"({"command":"issue_list","limit":5})");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "unknown field `limit`, expected one of `page` at line 1 column 25");
  EXPECT_EQ(json::write(request::Request{request::IssueList{2}}), R"({"command":"issue_list","page":2})");
  EXPECT_EQ(json::write(request::Request{request::WorkerInbox{}}), R"({"command":"worker_inbox"})");
}

// ----------------------------------------------------------------------------------------------
// Types with a reader of their own.

struct Label {
  // Holds the label without its leading '#', which the codec removes on reading and puts back on
  // writing. A Label built in code must follow the same rule, or the mark is written twice.
  std::string text;
  // Defaulting the three-way comparison also provides equality. The ordering is what lets a Label
  // be a set element or a map key.
  friend auto operator<=>(const Label&, const Label&) = default;
};

}  // namespace

template <>
struct json::Codec<Label> {
  static constexpr std::string_view expected = "a label";
  static json::Result<void> read(const json::Value& value, Label& out) {
    // A null pointer means that the value is not a string, which is reported as a type error
    // naming the type found. A string without the mark is a value error instead, so callers can
    // tell the two apart.
    const std::string* text = value.if_string();
    if (!text) return std::unexpected(json::Error::invalid_type(expected, value));
    // The empty check must come first, because front() on an empty string is undefined. A lone "#"
    // passes and gives an empty label.
    if (text->empty() || text->front() != '#') return std::unexpected(json::Error::invalid_value("invalid label", value.position()));
    // out is assigned only after all checks have passed, so a refused value leaves it as it was.
    out.text = text->substr(1);
    return {};
  }
  static void write(json::Writer& writer, const Label& value) { writer.string("#" + value.text); }
};

// A record whose array form is a legacy layout of its own: the codec reuses the declaration for
// the object form and reads the array itself.
struct Bot {
  std::string id, slug;
};

template <>
struct json::Record<Bot> {
  static constexpr std::string_view expected = "a bot";
  static constexpr std::tuple fields{json::field("id", &Bot::id), json::field("slug", &Bot::slug)};
};

template <>
struct json::Codec<Bot> {
  static constexpr std::string_view expected = "a bot";
  static json::Result<void> read(const json::Value& value, Bot& out) {
    // Calls the record codec directly, because a general read of a Bot would come back to this
    // function and never end. Anything but an array takes this path, so the object form keeps the
    // usual errors, such as a missing id.
    if (!value.is_array()) return json::RecordCodec<Bot>::read_object(value, out);
    auto legacy = json::from_value<std::tuple<std::string>>(value);
    // Replaces the specific error with one general message: ["a", "b"] fails as a tuple of one for
    // its length, yet the caller sees InvalidValue at the position of the entry.
    if (!legacy) return std::unexpected(json::Error::invalid_value("invalid bot entry", value.position()));
    // The old layout has no id, so one is derived from the entry's own text, and the same entry
    // gives the same id on each read. For ["triage"] the id is legacy:["triage"] and the slug is
    // triage.
    out = Bot{"legacy:" + json::write(*legacy), std::get<0>(*legacy)};
    return {};
  }
  // Writes the object form in all cases, so an entry read from the old array layout is converted
  // the next time it is saved.
  static void write(json::Writer& writer, const Bot& value) { json::RecordCodec<Bot>::write(writer, value); }
};

// An id with no empty value: its codec makes new values instead of filling a default one.
class Id {
 public:
  // The only public way to make an Id from text, which keeps the invariant that an Id holds
  // exactly three bytes. The count is in bytes, so a single three-byte UTF-8 character passes too.
  static std::optional<Id> parse(std::string_view text) {
    if (text.size() != 3) return std::nullopt;
    return Id(std::string(text));
  }
  const std::string& text() const { return text_; }
  friend auto operator<=>(const Id&, const Id&) = default;

 private:
  // Private, so that the length check in parse() cannot be bypassed; explicit, so that a string
  // never turns into an Id by itself.
  explicit Id(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

template <>
struct json::Codec<Id> {
  static constexpr std::string_view expected = "an id";
  // Returns the new value instead of filling an out parameter as the Label codec does, because the
  // caller could not create an empty Id to pass in.
  static json::Result<Id> read(const json::Value& value) {
    const std::string* text = value.if_string();
    if (!text) return std::unexpected(json::Error::invalid_type(expected, value));
    std::optional<Id> id = Id::parse(*text);
    if (!id) return std::unexpected(json::Error::invalid_value("invalid id", value.position()));
    // Moves the Id out of the optional, which is known to be filled at this point, so the string
    // inside is not copied.
    return *std::move(id);
  }
  static void write(json::Writer& writer, const Id& value) { writer.string(value.text()); }
};

namespace {

// Each container has to build its elements from what the codec returns, as none of them can start
// from a default Id. An implementation that resized a vector or used operator[] on a map would not
// compile with this type.
TEST(Codec, TypesWithoutADefaultServeInContainers) {
  auto list = json::read<std::vector<Id>>(R"(["abc", "def"])");
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_EQ((*list)[1].text(), "def");
  auto counts = json::read<std::map<Id, std::uint64_t>>(R"({"abc": 1, "def": 2})");
  ASSERT_TRUE(counts) << counts.error().message();
  EXPECT_EQ(json::write(*counts), R"({"abc":1,"def":2})");
  auto set = json::read<std::set<Id>>(R"(["abc", "abc"])");
  ASSERT_TRUE(set) << set.error().message();
  // A repeated element of a set collapses without an error, whereas a repeated map key is refused
  // below: two entries for one key could disagree, two equal elements cannot.
  EXPECT_EQ(set->size(), 1u);
  auto one = json::read<std::optional<Id>>("null");
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_FALSE(*one);
  auto pairs = json::read<std::vector<std::pair<Id, std::string>>>(R"([["abc", "x"]])");
  ASSERT_TRUE(pairs) << pairs.error().message();
  EXPECT_EQ(json::write(*pairs), R"([["abc","x"]])");
  auto single = json::read<Id>(R"("abc")");
  ASSERT_TRUE(single) << single.error().message();

  auto bad_key = json::read<std::map<Id, std::uint64_t>>(R"({"abc": 1, "toolong": 2})");
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(bad_key.error().kind(), json::ErrorKind::InvalidValue);
  // Column 12 is where the key "toolong" starts, so an error from a key's codec points at the key
  // and not at its value or the map.
  EXPECT_EQ(bad_key.error().column(), 12u);
  auto repeated_key = json::read<std::map<Id, std::uint64_t>>(R"({"abc": 1, "abc": 2})");
  ASSERT_FALSE(repeated_key);
  EXPECT_EQ(repeated_key.error().kind(), json::ErrorKind::DuplicateField);
  EXPECT_EQ(repeated_key.error().key(), "abc");
}

TEST(Codec, OwnCodecReusesTheDeclaration) {
  auto current = json::read<Bot>(R"({"slug": "triage", "id": "b1"})");
  ASSERT_TRUE(current) << current.error().message();
  EXPECT_EQ(current->id, "b1");
  auto legacy = json::read<Bot>(R"(["triage"])");
  ASSERT_TRUE(legacy) << legacy.error().message();
  EXPECT_EQ(legacy->id, R"(legacy:["triage"])");
  // The id contains quotes, which are escaped on writing; the result is now the object form with
  // id first, following the declared order.
  EXPECT_EQ(json::write(*legacy), R"({"id":"legacy:[\"triage\"]","slug":"triage"})");
  EXPECT_EQ(json::read<Bot>(R"({"slug": "triage"})").error().key(), "id");
  EXPECT_EQ(json::read<Bot>(R"(["a", "b"])").error().kind(), json::ErrorKind::InvalidValue);
}

// Map keys pass through the codec in both directions: "#b" is stored as b and written with its
// mark again. The output order comes from the containers, so #a precedes #b and #x precedes #y
// whatever the input order was.
TEST(Codec, OwnReadersServeAsValuesSetElementsAndMapKeys) {
  using Labels = std::map<Label, std::set<Label>>;
  auto read = json::read<Labels>(R"({"#b": ["#y", "#x", "#y"], "#a": []})");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->size(), 2u);
  EXPECT_EQ(read->at(Label{"b"}).size(), 2u);  // repeats collapse
  EXPECT_EQ(json::write(*read), R"({"#a":[],"#b":["#x","#y"]})");

  auto bad_key = json::read<Labels>("{\"#a\": [],\n \"b\": []}");
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(bad_key.error().kind(), json::ErrorKind::InvalidValue);
  EXPECT_EQ(bad_key.error().message(), "invalid label at line 2 column 2");
}

// Goes through the in-memory tree without any text. The tree has the same shape as the written
// form: parent comes first, and the kind tag lies beside it because the item is flattened.
TEST(Codec, ToValueAndBack) {
  const transcript::Message message{"p", transcript::Text{"a", true}};
  const json::Value value = json::to_value(message);
  ASSERT_TRUE(value.is_object());
  EXPECT_EQ(value.if_object()->front().key, "parent");
  EXPECT_EQ(*value.find("kind"), json::Value("text"));
  // A position describes a place in parsed text, so a value that was never parsed keeps the
  // default one. Error messages rely on this to leave out the line and column.
  EXPECT_EQ(value.position(), json::Position{});
  auto back = json::from_value<transcript::Message>(value);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->parent, "p");
  EXPECT_TRUE(std::get<transcript::Text>(back->item).active);

  // A value built in memory has no position, so the message is the problem alone.
  auto wrong = json::from_value<transcript::Message>(json::Value(json::Value::Object{}));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "missing field `kind`");
}

struct Choice {
  std::optional<std::string> model;
  std::optional<std::string> effort;
};

}  // namespace

template <>
struct json::Record<Choice> {
  static constexpr std::string_view expected = "a model choice";
  // required() means that the key must be present, not that it must have a value: null is accepted
  // and an absent key is not. effort beside it shows the ordinary optional, for which the two are
  // the same.
  static constexpr std::tuple fields{json::field("model", &Choice::model).required(),
                                     json::field("effort", &Choice::effort)};
};

namespace {

TEST(ReadRecord, OptionalFieldsAreNoneWhenNullOrAbsentUnlessRequired) {
  auto both = json::read<Choice>(R"({"model": null})");
  ASSERT_TRUE(both) << both.error().message();
  EXPECT_FALSE(both->model);
  EXPECT_FALSE(both->effort);
  // Both keys are written as null, so the output always satisfies the required model key when it
  // is read again.
  EXPECT_EQ(json::write(*both), R"({"model":null,"effort":null})");
  auto absent = json::read<Choice>(R"({"effort": "high"})");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind(), json::ErrorKind::MissingField);
  EXPECT_EQ(absent.error().key(), "model");
  auto pair = json::read<Choice>(R"(["m", "low"])");
  ASSERT_TRUE(pair) << pair.error().message();
  EXPECT_EQ(pair->effort, "low");
}

// Unlike a record in array form, a tuple has no names or defaults to fall back on. ["a", 1] is
// refused for its length even though the third element is an optional; an empty one must be given
// as null.
TEST(Codec, PairsAndTuplesAreArraysOfExactLength) {
  using Entry = std::tuple<std::string, std::uint8_t, std::optional<settings::Theme>>;
  auto read = json::read<std::vector<Entry>>(R"([["a", 1, "dark"], ["b", 2, null]])");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(std::get<2>((*read)[0]), settings::Theme::dark);
  EXPECT_EQ(json::write(*read), R"([["a",1,"dark"],["b",2,null]])");
  EXPECT_EQ(json::read<Entry>(R"(["a", 1])").error().kind(), json::ErrorKind::InvalidLength);
  EXPECT_EQ(json::read<Entry>(R"(["a", 1, "Dark"])").error().key(), "Dark");
  using Proposal = std::pair<std::string, std::string>;
  EXPECT_EQ(json::read<Proposal>(R"(["s", "t", "u"])").error().kind(), json::ErrorKind::InvalidLength);
  EXPECT_EQ(json::write(Proposal{"s", "t"}), R"(["s","t"])");
}

// Uses the same name table outside of any JSON text. An unmatched name gives nullopt instead of an
// error, and matching stays case-sensitive, so "maximized" is not found.
TEST(Codec, EnumerationNamesBothWays) {
  EXPECT_EQ(json::name_of(settings::WindowMode::Fullscreen), "Fullscreen");
  EXPECT_EQ(json::from_name<settings::WindowMode>("Maximized"), settings::WindowMode::Maximized);
  EXPECT_EQ(json::from_name<settings::WindowMode>("maximized"), std::nullopt);
}

// Checks both ends of a range with the last value that fits and the first that does not: -128
// reads as an 8-bit integer, while -129 and 128 are out of range.
TEST(Codec, IntegersOfEveryWidthAreRangeChecked) {
  EXPECT_TRUE(json::read<std::int8_t>("-128"));
  EXPECT_EQ(json::read<std::int8_t>("-129").error().kind(), json::ErrorKind::OutOfRange);
  EXPECT_EQ(json::read<std::int8_t>("128").error().kind(), json::ErrorKind::OutOfRange);
  EXPECT_EQ(*json::read<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(json::read<std::int64_t>("-9223372036854775809").error().kind(), json::ErrorKind::OutOfRange);
  EXPECT_EQ(json::read<std::int64_t>("9223372036854775808").error().kind(), json::ErrorKind::OutOfRange);
  EXPECT_EQ(json::read<std::uint32_t>("4294967296").error().kind(), json::ErrorKind::OutOfRange);
  // 1e3 equals 1000 and would fit, but its notation makes it a floating-point number, so the error
  // is one of type and not of range. The opposite direction is open: -5 reads as a double.
  EXPECT_EQ(json::read<std::uint32_t>("1e3").error().kind(), json::ErrorKind::InvalidType);
  EXPECT_EQ(*json::read<double>("-5"), -5.0);
  EXPECT_EQ(json::write(std::optional<std::int32_t>{-5}), "-5");
}

}  // namespace
