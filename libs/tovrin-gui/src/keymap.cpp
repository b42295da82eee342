/*
 * Turns key-context text into predicate trees and picks the bindings that fit a typed keystroke
 * sequence in the current stack of contexts. A binding's context is parsed once, when the binding
 * is made; matching then walks the finished tree, first for truth and then for the depth that
 * ranks it. Keymap keeps bindings in the order they were added, and that order settles ties in
 * depth. Parse failures come back as error values, so no half-built predicate or binding leaves
 * this code.
 */
#include "tovrin-gui/keymap.h"

#include <algorithm>
#include <cctype>

namespace gui {

bool KeyContext::contains(std::string_view id) const {
  return std::find(identifiers.begin(), identifiers.end(), id) != identifiers.end();
}

KeyContext KeyContext::parse(std::string_view text) {
  KeyContext context;
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && text[start] == ' ') ++start;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // Trailing spaces give an empty piece, which must not become an identifier: for "ab " the
    // second pass ends with start and end both 3.
    if (end > start) context.identifiers.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return context;
}

// Identifier nodes fill only the string; Not keeps its operand in left and leaves right null; And
// and Or need both children.
struct KeyContextPredicate::Node {
  enum class Kind : unsigned char { Identifier, Not, And, Or } kind;
  std::string identifier;
  std::shared_ptr<const Node> left, right;
};

namespace {

using Node = KeyContextPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

// Recursive descent: or := and ("||" and)*; and := unary ("&&" unary)*; unary := "!" unary | atom.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<NodePtr, std::string> parse_all() {
    auto node = parse_or();
    if (!node) return node;
    skip_space();
    // Without this check "a b" would parse as just a and the rest would be dropped silently.
    if (pos_ != text_.size()) return std::unexpected("unexpected text in key context: " + std::string(text_.substr(pos_)));
    return node;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool eat(std::string_view token) {
    skip_space();
    // The position never passes the end of the text, so substr cannot throw; at the end it gives
    // an empty view and no token matches.
    if (text_.substr(pos_).starts_with(token)) {
      pos_ += token.size();
      return true;
    }
    return false;
  }
  // Operators group to the left and && binds tighter: "a || b && c" becomes Or(a, And(b, c)),
  // because parse_and takes the && before this loop looks for the next "||".
  std::expected<NodePtr, std::string> parse_or() {
    auto left = parse_and();
    if (!left) return left;
    NodePtr node = *left;
    while (eat("||")) {
      auto right = parse_and();
      if (!right) return right;
      node = std::make_shared<const Node>(Node{Node::Kind::Or, {}, node, *right});
    }
    return node;
  }
  std::expected<NodePtr, std::string> parse_and() {
    auto left = parse_unary();
    if (!left) return left;
    NodePtr node = *left;
    while (eat("&&")) {
      auto right = parse_unary();
      if (!right) return right;
      node = std::make_shared<const Node>(Node{Node::Kind::And, {}, node, *right});
    }
    return node;
  }
  std::expected<NodePtr, std::string> parse_unary() {
    if (eat("!")) {
      auto inner = parse_unary();
      if (!inner) return inner;
      return std::make_shared<const Node>(Node{Node::Kind::Not, {}, *inner, nullptr});
    }
    if (eat("(")) {
      auto inner = parse_or();
      if (!inner) return inner;
      if (!eat(")")) return std::unexpected(std::string("missing ) in key context"));
      return inner;
    }
    skip_space();
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' || text_[pos_] == '-')) {
      ++pos_;
    }
    // Empty text also ends here, so an empty predicate is an error rather than one that holds
    // everywhere.
    if (pos_ == start) return std::unexpected("expected an identifier in key context at: " + std::string(text_.substr(pos_)));
    return std::make_shared<const Node>(Node{Node::Kind::Identifier, std::string(text_.substr(start, pos_ - start)), nullptr, nullptr});
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool eval_node(const Node& node, std::span<const KeyContext> stack) {
  switch (node.kind) {
    case Node::Kind::Identifier:
      // Each identifier searches the whole stack on its own, so "a && b" holds when a is in one
      // entry and b in another.
      return std::any_of(stack.begin(), stack.end(), [&](const KeyContext& c) { return c.contains(node.identifier); });
    case Node::Kind::Not: return !eval_node(*node.left, stack);
    case Node::Kind::And: return eval_node(*node.left, stack) && eval_node(*node.right, stack);
    case Node::Kind::Or: return eval_node(*node.left, stack) || eval_node(*node.right, stack);
  }
  return false;
}

// The deepest position (1-based) of an entry satisfying a positive identifier that holds.
std::size_t positive_depth(const Node& node, std::span<const KeyContext> stack, bool negated) {
  switch (node.kind) {
    case Node::Kind::Identifier: {
      // A negated identifier holds by being absent, so it has no position to offer. A second
      // negation flips the flag back, and "!!a" counts like a.
      if (negated) return 0;
      for (std::size_t i = stack.size(); i > 0; --i) {
        if (stack[i - 1].contains(node.identifier)) return i;
      }
      return 0;
    }
    case Node::Kind::Not: return positive_depth(*node.left, stack, !negated);
    case Node::Kind::And:
    case Node::Kind::Or:
      return std::max(positive_depth(*node.left, stack, negated), positive_depth(*node.right, stack, negated));
  }
  return 0;
}

}  // namespace

std::expected<KeyContextPredicate, std::string> KeyContextPredicate::parse(std::string_view text) {
  auto root = Parser(text).parse_all();
  if (!root) return std::unexpected(root.error());
  KeyContextPredicate predicate;
  predicate.root_ = *root;
  return predicate;
}

bool KeyContextPredicate::eval(std::span<const KeyContext> stack) const { return eval_node(*root_, stack); }

// No value means the predicate fails, while 0 means it holds without a positive identifier, as
// "!menu" does outside a menu.
std::optional<std::size_t> KeyContextPredicate::depth(std::span<const KeyContext> stack) const {
  if (!eval(stack)) return std::nullopt;
  return positive_depth(*root_, stack, false);
}

std::expected<KeyBinding, Error> KeyBinding::make_erased(std::string_view keystrokes,
                                                         std::shared_ptr<const Action> action,
                                                         std::string_view context) {
  auto parsed = Keystroke::parse_sequence(keystrokes);
  if (!parsed) return std::unexpected(Error(Error::Kind::Keystroke, parsed.error()));
  KeyBinding binding;
  binding.keystrokes_ = std::move(*parsed);
  binding.action_ = std::move(action);
  binding.keystrokes_text_ = std::string(keystrokes);
  binding.context_text_ = std::string(context);
  // An empty context leaves the predicate unset, which match takes as holding everywhere at depth
  // 0.
  if (!context.empty()) {
    auto predicate = KeyContextPredicate::parse(context);
    if (!predicate) return std::unexpected(Error(Error::Kind::Keystroke, predicate.error()));
    binding.predicate_ = std::move(*predicate);
  }
  return binding;
}

// match and bindings_for_action return pointers into bindings_, so callers should not keep them
// across an add.
void Keymap::add(std::vector<KeyBinding> bindings) {
  for (auto& binding : bindings) bindings_.push_back(std::move(binding));
}

Keymap::Match Keymap::match(std::span<const Keystroke> sequence, std::span<const KeyContext> stack) const {
  Match result;
  struct Candidate {
    const KeyBinding* binding;
    std::size_t depth;
    std::size_t order;
  };
  std::vector<Candidate> exact;
  for (std::size_t order = 0; order < bindings_.size(); ++order) {
    const KeyBinding& binding = bindings_[order];
    const auto& keys = binding.keystrokes();
    // An empty sequence is a prefix of all non-empty bindings, so it yields no exact match and
    // only sets pending where a context holds.
    if (keys.size() < sequence.size() || keys.empty()) continue;
    bool prefix = true;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      if (!keys[i].matches(sequence[i])) {
        prefix = false;
        break;
      }
    }
    if (!prefix) continue;
    std::size_t depth = 0;
    // The context is tested before the lengths are compared, so a longer binding whose context
    // fails does not make the result pending.
    if (binding.predicate()) {
      auto d = binding.predicate()->depth(stack);
      if (!d) continue;
      depth = *d;
    }
    if (keys.size() == sequence.size()) {
      exact.push_back({&binding, depth, order});
    } else {
      result.pending = true;
    }
  }
  // Deeper contexts come first, then later additions: depths 1, 2, 2 added in that order come out
  // as third, second, first. A later binding therefore goes ahead of an earlier one at the same
  // depth.
  std::stable_sort(exact.begin(), exact.end(), [](const Candidate& a, const Candidate& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.order > b.order;
  });
  for (const auto& c : exact) result.bindings.push_back(c.binding);
  return result;
}

std::vector<const KeyBinding*> Keymap::bindings_for_action(const Action& action) const {
  std::vector<const KeyBinding*> out;
  for (const auto& binding : bindings_) {
    if (binding.action().partial_eq(action)) out.push_back(&binding);
  }
  return out;
}

}  // namespace gui
