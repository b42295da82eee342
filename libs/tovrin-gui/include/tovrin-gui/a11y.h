#pragma once

// The accessibility tree: built each frame from the elements that carry a role or a label, exposed to
// assistive clients through Qt's accessibility interfaces. Qt 6.4 cannot carry position in set, set
// size or level; they stay in this tree, where tests read them.

#include "tovrin-gui/geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gui {

enum class Role : unsigned char {
  None, Button, CheckBox, RadioGroup, RadioButton, Menu, MenuItem, RadioMenuItem, Dialog, AlertDialog, StaticText,
  Image, TextInput, MultilineTextInput, PasswordInput, List, ListItem, ListOption, TreeItem, Status, Alert, Label,
  TextRun,
};

using A11yNodeId = std::uint64_t;

// A text run node: its text, the length of each character in bytes, where words start, its
// neighbours on the line.
struct A11yTextRun {
  std::string text;
  std::vector<std::uint8_t> character_lengths;
  std::vector<std::size_t> word_starts;
  std::optional<A11yNodeId> previous_on_line = std::nullopt;
  std::optional<A11yNodeId> next_on_line = std::nullopt;
  bool operator==(const A11yTextRun&) const = default;
};

// A selection between two text positions (node, character index).
struct A11yTextSelection {
  A11yNodeId anchor_node = 0;
  std::size_t anchor = 0;
  A11yNodeId focus_node = 0;
  std::size_t focus = 0;
  bool operator==(const A11yTextSelection&) const = default;
};

struct A11yProperties {
  Role role = Role::None;
  std::optional<std::string> label = std::nullopt;
  std::optional<std::string> value = std::nullopt;
  std::optional<std::string> description = std::nullopt;
  std::optional<std::string> placeholder = std::nullopt;
  std::optional<std::string> keyshortcuts = std::nullopt;
  std::optional<bool> expanded = std::nullopt;
  std::optional<bool> toggled = std::nullopt;    // checked, or pressed
  std::optional<bool> selected = std::nullopt;
  bool disabled = false;
  bool modal = false;
  bool has_popup = false;
  bool active_descendant = false;                // the active descendant of its focused ancestor
  std::optional<std::size_t> position_in_set = std::nullopt;
  std::optional<std::size_t> size_of_set = std::nullopt;
  std::optional<std::size_t> level = std::nullopt;
  std::optional<A11yTextRun> text_run = std::nullopt;
  std::optional<A11yTextSelection> text_selection = std::nullopt;
  bool operator==(const A11yProperties&) const = default;
};

struct A11yNode {
  A11yNodeId id = 0;
  A11yProperties properties;
  Bounds bounds;
  bool focused = false;
  std::optional<std::size_t> parent = std::nullopt;   // index in the tree
  std::vector<std::size_t> children;                  // indices, in tree order
};

class A11yTree {
 public:
  std::vector<A11yNode> nodes;
  std::vector<std::size_t> roots;
  const A11yNode* find(A11yNodeId id) const;
  std::optional<std::size_t> index_of(A11yNodeId id) const;
  // Appends a node under `parent` (none: a root); returns its index.
  std::size_t push(A11yNode node, std::optional<std::size_t> parent);
  void clear() {
    nodes.clear();
    roots.clear();
    by_id_.clear();
  }

 private:
  std::unordered_map<A11yNodeId, std::size_t> by_id_;
};

// What a synthetic-children builder adds below its element's node (text runs of an input).
class A11yBuilder {
 public:
  explicit A11yBuilder(A11yTree& tree, std::optional<std::size_t> parent) : tree_(&tree), parent_(parent) {}
  // The node the children go under (none: they become roots), so children can derive their ids from it.
  std::optional<A11yNodeId> parent_id() const;
  // Adds a child; false, adding nothing, when a node with that id is already in the tree.
  bool add(A11yNodeId id, A11yProperties properties, Bounds bounds);
  // Sets the parent's text selection, whose positions name the children just added.
  void set_text_selection(A11yTextSelection selection);

 private:
  A11yTree* tree_;
  std::optional<std::size_t> parent_;
};

}  // namespace gui
