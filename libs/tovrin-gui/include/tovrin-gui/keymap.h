#pragma once

// Key bindings: keystroke sequences bound to actions within key-context predicates.
//
// The context stack lists the contexts from the root to the focused element. A predicate holds when it
// holds for the whole stack (an identifier holds when some entry has it). Among matching bindings the
// deepest wins, depth being one plus the stack position of the deepest entry that satisfies a positive
// identifier of the predicate (0 without a context); at equal depth the later registered wins.

#include "tovrin-gui/action.h"
#include "tovrin-gui/error.h"
#include "tovrin-gui/input.h"

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// The contexts one element declares: `.key_context("TovrinTabs")`.
struct KeyContext {
  std::vector<std::string> identifiers;
  bool contains(std::string_view id) const;
  static KeyContext parse(std::string_view text);   // identifiers separated by spaces
};

class KeyContextPredicate {
 public:
  // Identifiers, `!`, `&&`, `||` and parentheses.
  [[nodiscard]] static std::expected<KeyContextPredicate, std::string> parse(std::string_view text);
  bool eval(std::span<const KeyContext> stack) const;
  // 1 + the deepest stack position holding a positive identifier; nullopt when the predicate is false.
  std::optional<std::size_t> depth(std::span<const KeyContext> stack) const;

  struct Node;

 private:
  std::shared_ptr<const Node> root_;
};

class KeyBinding {
 public:
  template <class A>
  [[nodiscard]] static std::expected<KeyBinding, Error> make(std::string_view keystrokes, A action,
                                                             std::string_view context = {}) {
    return make_erased(keystrokes, std::make_shared<A>(std::move(action)), context);
  }
  [[nodiscard]] static std::expected<KeyBinding, Error> make_erased(std::string_view keystrokes,
                                                                    std::shared_ptr<const Action> action,
                                                                    std::string_view context);

  const std::vector<Keystroke>& keystrokes() const { return keystrokes_; }
  const Action& action() const { return *action_; }
  std::string_view action_name() const { return action_->name(); }
  const std::string& keystrokes_text() const { return keystrokes_text_; }
  const std::string& context_text() const { return context_text_; }
  const std::optional<KeyContextPredicate>& predicate() const { return predicate_; }

 private:
  std::vector<Keystroke> keystrokes_;
  std::shared_ptr<const Action> action_;
  std::string keystrokes_text_;
  std::string context_text_;
  std::optional<KeyContextPredicate> predicate_ = std::nullopt;
};

class Keymap {
 public:
  struct Match {
    std::vector<const KeyBinding*> bindings;   // completed by the sequence, best first
    bool pending = false;                      // the sequence is a strict prefix of a matching binding
  };

  void add(std::vector<KeyBinding> bindings);
  void clear() { bindings_.clear(); }
  std::span<const KeyBinding> bindings() const { return bindings_; }
  Match match(std::span<const Keystroke> sequence, std::span<const KeyContext> stack) const;
  // The bindings of an action, in registration order (for showing shortcuts).
  std::vector<const KeyBinding*> bindings_for_action(const Action& action) const;

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace gui
