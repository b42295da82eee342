/*
 * Stores the accessibility tree as a flat vector whose nodes refer to each other by index, with a
 * map from id to index beside it. A builder adds nodes under one fixed parent, or as roots when it
 * has none, and refuses ids already present. The Div methods fill in an element's own properties
 * and keep a callback that can add synthetic children through such a builder.
 */
#include "tovrin-gui/a11y.h"

#include "tovrin-gui/div.h"

namespace gui {

// The pointer goes into the `nodes` vector, so a later `push` may invalidate it; keep the id or
// index instead.
const A11yNode* A11yTree::find(A11yNodeId id) const {
  auto i = index_of(id);
  return i ? &nodes[*i] : nullptr;
}

std::optional<std::size_t> A11yTree::index_of(A11yNodeId id) const {
  auto found = by_id_.find(id);
  if (found == by_id_.end()) return std::nullopt;
  return found->second;
}

// Nodes are only appended, so indices handed out earlier stay valid. `parent` must be the index of
// a node pushed before.
std::size_t A11yTree::push(A11yNode node, std::optional<std::size_t> parent) {
  node.parent = parent;
  // Read before the node is moved into the vector.
  const A11yNodeId id = node.id;
  nodes.push_back(std::move(node));
  const std::size_t index = nodes.size() - 1;
  if (parent) {
    nodes[*parent].children.push_back(index);
  } else {
    roots.push_back(index);
  }
  by_id_.emplace(id, index);
  return index;
}

std::optional<A11yNodeId> A11yBuilder::parent_id() const {
  if (!parent_) return std::nullopt;
  return tree_->nodes[*parent_].id;
}

bool A11yBuilder::add(A11yNodeId id, A11yProperties properties, Bounds bounds) {
  // A second node under one id would be unreachable by id and confuse the bridge's interface cache.
  if (tree_->find(id)) return false;
  A11yNode node;
  node.id = id;
  node.properties = std::move(properties);
  node.bounds = bounds;
  tree_->push(std::move(node), parent_);
  return true;
}

// Applies to the node this builder adds under; without a parent the call does nothing.
void A11yBuilder::set_text_selection(A11yTextSelection selection) {
  if (parent_) tree_->nodes[*parent_].properties.text_selection = selection;
}

// ---- div builders -------------------------------------------------------------------------------------

A11yProperties& Div::a11y() {
  // Allocated by the first setter, so an element without accessibility data holds just a null
  // pointer.
  if (!a11y_) a11y_ = std::make_unique<A11yProperties>();
  return *a11y_;
}

Div& Div::role(Role r) {
  a11y().role = r;
  return *this;
}
// Each expansion defines a chainable setter that moves its argument into one property field.
#define GUI_A11Y_SETTER(name, field, type) \
  Div& Div::name(type v) {                \
    a11y().field = std::move(v);          \
    return *this;                         \
  }
GUI_A11Y_SETTER(aria_label, label, std::string)
GUI_A11Y_SETTER(aria_value, value, std::string)
GUI_A11Y_SETTER(aria_description, description, std::string)
GUI_A11Y_SETTER(aria_placeholder, placeholder, std::string)
GUI_A11Y_SETTER(aria_keyshortcuts, keyshortcuts, std::string)
GUI_A11Y_SETTER(aria_expanded, expanded, bool)
GUI_A11Y_SETTER(aria_toggled, toggled, bool)
GUI_A11Y_SETTER(aria_selected, selected, bool)
GUI_A11Y_SETTER(aria_disabled, disabled, bool)
GUI_A11Y_SETTER(aria_modal, modal, bool)
GUI_A11Y_SETTER(aria_has_popup, has_popup, bool)
GUI_A11Y_SETTER(aria_position_in_set, position_in_set, std::size_t)
GUI_A11Y_SETTER(aria_size_of_set, size_of_set, std::size_t)
GUI_A11Y_SETTER(aria_level, level, std::size_t)
GUI_A11Y_SETTER(aria_text_selection, text_selection, A11yTextSelection)
#undef GUI_A11Y_SETTER
Div& Div::aria_active_descendant() {
  a11y().active_descendant = true;
  return *this;
}
// A later call replaces the earlier callback.
Div& Div::a11y_synthetic_children(std::move_only_function<void(A11yBuilder&)> f) {
  a11y_children_ = std::make_unique<std::move_only_function<void(A11yBuilder&)>>(std::move(f));
  return *this;
}

}  // namespace gui
