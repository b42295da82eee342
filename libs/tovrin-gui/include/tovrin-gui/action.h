/*
 * Turns user commands into typed values that can be handled through one base type. ActionBase
 * fills in the virtual interface from the static members of a concrete action, and ActionRegistry
 * keeps a function for each name that builds the action from JSON. On the receiving side,
 * App::on_action files a typed handler under the action's type and casts the erased action back
 * before calling it. The macros at the end generate whole families of actions that carry no data.
 */
#pragma once

// Named actions and their registry. Registration is explicit (from main, before any window exists).

#include "tovrin-gui/app.h"

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace gui {

class Action {
 public:
  virtual ~Action() = default;
  virtual std::string_view name() const = 0;
  // The copy keeps the concrete type, which copying through an Action reference could not do.
  virtual std::unique_ptr<Action> boxed_clone() const = 0;
  virtual bool partial_eq(const Action& other) const = 0;
  // Handlers are filed under this value and downcasts depend on it, so it must name the exact
  // class that the casts target.
  virtual std::type_index type() const = 0;
};

// CRTP base: A needs `static constexpr std::string_view name`, `from_json` and operator==.
template <class A>
class ActionBase : public Action {
 public:
  // The static `name` in A hides this function, so `A::name` is the string. For the same reason
  // the virtual is reachable only through a base reference, not as `a.name()` on an A.
  std::string_view name() const override { return A::name; }
  // A must be copyable, and must pass itself as the template argument, or the cast to A is
  // invalid.
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<A>(static_cast<const A&>(*this)); }
  bool partial_eq(const Action& other) const override {
    // The type test comes first because the cast of `other` is valid only once both types match;
    // actions of different types are simply unequal.
    return other.type() == type() && static_cast<const A&>(*this) == static_cast<const A&>(other);
  }
  // Names A statically, so a class derived further from A would still report A and be cloned and
  // compared as A.
  std::type_index type() const override { return typeid(A); }
};

class ActionRegistry {
 public:
  using Build = std::expected<std::unique_ptr<Action>, std::string> (*)(const nlohmann::json&);
  struct Entry {
    std::string name;
    std::string documentation;
    // A plain function pointer suffices, since each build_as<A> instantiation carries its type and
    // needs no captured state.
    Build build;
  };

  // The registry main fills before any window exists.
  static ActionRegistry& global();

  // The comma fold registers the types from left to right: add<Left, Right>() adds Left, then
  // Right. An empty list does nothing.
  template <class... As>
  void add() {
    (add_one(std::string(As::name), documentation_of<As>(), &build_as<As>), ...);
  }
  [[nodiscard]] std::expected<std::unique_ptr<Action>, std::string> build(std::string_view name,
                                                                          const nlohmann::json& value) const;
  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  template <class A>
  static std::string documentation_of() {
    // Documentation is optional: a type without that member compiles and gets an empty string.
    if constexpr (requires { A::documentation; }) return std::string(A::documentation);
    return {};
  }
  template <class A>
  static std::expected<std::unique_ptr<Action>, std::string> build_as(const nlohmann::json& value) {
    auto built = A::from_json(value);
    // The error from from_json is passed on unchanged, so its type must convert to std::string.
    if (!built) return std::unexpected(built.error());
    return std::make_unique<A>(std::move(*built));
  }
  void add_one(std::string name, std::string documentation, Build build);
  // The transparent comparator allows lookup by string_view without building a std::string.
  // Iteration runs in name order.
  std::map<std::string, Entry, std::less<>> entries_;
};

// Defined here rather than beside its declaration, so code that calls on_action must include this
// header.
template <class A, class F>
void App::on_action(F&& f) {
  // The cast is unchecked and relies on the handler being run only for actions whose type() is A.
  // An lvalue callable is copied into the lambda, an rvalue is moved, and `mutable` lets it change
  // its own state between calls.
  on_action_erased(typeid(A), [f = std::forward<F>(f)](const Action& action, App& app) mutable {
    f(static_cast<const A&>(action), app);
  });
}

}  // namespace gui

// GUI_UNIT_ACTIONS(text_input, Left, Right): data-less actions named "text_input::Left", built from any
// JSON, all values equal. Declares them in the current namespace.
#define GUI_DETAIL_UNIT_ACTION(ns, A)                                                                   \
  struct A : ::gui::ActionBase<A> {                                                                     \
    static constexpr std::string_view name = #ns "::" #A;                                              \
    static std::expected<A, std::string> from_json(const nlohmann::json&) { return A{}; }              \
    bool operator==(const A&) const { return true; }                                                    \
  };
// Forces one more scan, so that __VA_ARGS__ splits into separate arguments even on preprocessors
// that first hand it on as a single one.
#define GUI_DETAIL_EXPAND(x) x
// End of the ladder. Macros cannot recurse, so every list length needs its own numbered step.
#define GUI_DETAIL_FE_1(ns, m, x) m(ns, x)
// Each step applies m to the first name and passes the rest one step down: FE_3 with Left, Right,
// Up gives m(ns, Left) m(ns, Right) m(ns, Up). No separator is added, so m must expand to complete
// declarations.
#define GUI_DETAIL_FE_2(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_1(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_3(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_2(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_4(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_3(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_5(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_4(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_6(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_5(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_7(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_6(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_8(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_7(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_9(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_8(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_10(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_9(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_11(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_10(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_12(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_11(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_13(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_12(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_14(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_13(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_15(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_14(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_16(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_15(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_17(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_16(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_18(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_17(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_19(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_18(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_20(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_19(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_21(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_20(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_22(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_21(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_23(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_22(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_24(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_23(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_25(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_24(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_26(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_25(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_27(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_26(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_28(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_27(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_29(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_28(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_30(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_29(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_31(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_30(ns, m, __VA_ARGS__))
#define GUI_DETAIL_FE_32(ns, m, x, ...) m(ns, x) GUI_DETAIL_EXPAND(GUI_DETAIL_FE_31(ns, m, __VA_ARGS__))
// Yields its 33rd argument, whatever the first 32 are.
#define GUI_DETAIL_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                        _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, NAME, ...)                   \
  NAME
// The names push the descending ladder list to the right, so the 33rd argument is the step
// matching their count: with Left and Right, FE_32 lands in place 3 and FE_2 in place 33. It takes
// 1 to 32 names; a longer list needs a new FE step, another PICK parameter and a new entry at the
// head of this list. Names that are themselves macros get expanded before they are turned into
// strings.
#define GUI_UNIT_ACTIONS(ns, ...)                                                                                  \
  GUI_DETAIL_EXPAND(GUI_DETAIL_PICK(__VA_ARGS__, GUI_DETAIL_FE_32, GUI_DETAIL_FE_31, GUI_DETAIL_FE_30,            \
                                    GUI_DETAIL_FE_29, GUI_DETAIL_FE_28, GUI_DETAIL_FE_27, GUI_DETAIL_FE_26,        \
                                    GUI_DETAIL_FE_25, GUI_DETAIL_FE_24, GUI_DETAIL_FE_23, GUI_DETAIL_FE_22,        \
                                    GUI_DETAIL_FE_21, GUI_DETAIL_FE_20, GUI_DETAIL_FE_19, GUI_DETAIL_FE_18,        \
                                    GUI_DETAIL_FE_17, GUI_DETAIL_FE_16, GUI_DETAIL_FE_15, GUI_DETAIL_FE_14,        \
                                    GUI_DETAIL_FE_13, GUI_DETAIL_FE_12, GUI_DETAIL_FE_11, GUI_DETAIL_FE_10,        \
                                    GUI_DETAIL_FE_9, GUI_DETAIL_FE_8, GUI_DETAIL_FE_7, GUI_DETAIL_FE_6,            \
                                    GUI_DETAIL_FE_5, GUI_DETAIL_FE_4, GUI_DETAIL_FE_3, GUI_DETAIL_FE_2,            \
                                    GUI_DETAIL_FE_1)(ns, GUI_DETAIL_UNIT_ACTION, __VA_ARGS__))
