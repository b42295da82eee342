/*
 * Plain storage that is filled while a frame is built and then queried by input handling. Records
 * refer to their area by HitboxId and to their element by GlobalElementId instead of holding
 * pointers, so they stay usable when the vectors grow. Values of varying type are stored as void
 * pointers with a type_index beside them or in their key. clear_for_next_frame empties the
 * per-frame records before the object is filled again.
 */
#pragma once

// What one frame records: the scene, the layout tree, hitboxes, listeners, the dispatch tree and the
// records tests ask about. The last completed frame answers hit tests and focus questions.

#include "tovrin-gui/a11y.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/window.h"

#include <map>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace gui::detail {

struct Hitbox {
  Bounds bounds;   // clipped by the content mask
  bool block_mouse = false;
  // 0 means no owning element; child_global_id does not produce that value.
  GlobalElementId owner = 0;
};

// One shape serves the down, up, move and wheel lists, which differ only in the callback type L.
template <class L>
struct MouseListener {
  HitboxId hitbox;   // 0: anywhere
  DispatchPhase phase;
  std::optional<MouseButton> button;
  L f;
  bool outside = false;   // runs when the event is outside the hitbox
};

struct ClickRecord {
  HitboxId hitbox;
  GlobalElementId owner;
  std::vector<Window::ClickListener> listeners;
};

struct HoverRecord {
  HitboxId hitbox;
  GlobalElementId owner;
  Window::HoverListener f;
};

struct TooltipRecord {
  HitboxId hitbox;
  GlobalElementId owner;
  Window::TooltipBuilder builder;
};

struct DragSourceRecord {
  HitboxId hitbox;
  std::type_index type;
  // The shared_ptr remembers how to destroy the original object although its type is erased.
  // Compare type before casting back.
  std::shared_ptr<const void> value;
  std::shared_ptr<Window::DragPreview> make_preview;
  Bounds bounds;
};

struct DragTargetRecord {
  HitboxId hitbox;
  std::type_index type;
  bool drop;   // else a move listener
  Window::DragTargetListener f;
  Bounds bounds;
};

struct DispatchNode {
  // A position instead of a pointer, so the link survives reallocation of the dispatch vector.
  // Empty for a node without a parent.
  std::optional<std::size_t> parent;
  std::optional<FocusId> focus;
  bool tab_stop = false;
  std::optional<KeyContext> context;
  std::vector<std::pair<DispatchPhase, Window::KeyDownListener>> key_down;
  std::vector<std::pair<DispatchPhase, Window::KeyUpListener>> key_up;
  std::vector<std::tuple<std::type_index, DispatchPhase, Window::ActionListener>> actions;
  bool has_clicks = false;
  GlobalElementId owner = 0;
  HitboxId hitbox = 0;   // the element's hitbox, when it has one
};

// The type is part of the key, so one element can use the same string for two types without one
// being read as the other.
struct KeyedKey {
  GlobalElementId id;
  std::string key;
  std::type_index type;
  bool operator==(const KeyedKey&) const = default;
};
struct KeyedKeyHash {
  std::size_t operator()(const KeyedKey& k) const {
    // Uses the same three fields as the defaulted operator==, so equal keys hash equally. A field
    // added to KeyedKey is compared automatically but is not hashed until it is added here.
    return std::hash<std::uint64_t>()(k.id) ^ (std::hash<std::string>()(k.key) * 31) ^ (k.type.hash_code() * 131);
  }
};

struct FrameState {
  layout::LayoutTree layout;
  Scene scene;
  std::vector<Hitbox> hitboxes{Hitbox{}};   // index 0 is "anywhere"
  std::vector<MouseListener<Window::MouseDownListener>> mouse_down;
  std::vector<MouseListener<Window::MouseUpListener>> mouse_up;
  std::vector<MouseListener<Window::MouseMoveListener>> mouse_move;
  std::vector<MouseListener<Window::WheelListener>> wheel;
  std::vector<ClickRecord> clicks;
  std::vector<HoverRecord> hovers;
  std::vector<TooltipRecord> tooltips;
  std::vector<DragSourceRecord> drag_sources;
  std::vector<DragTargetRecord> drag_targets;
  A11yTree a11y;
  std::unique_ptr<InputHandler> input_handler;
  Bounds input_area;
  std::vector<std::pair<HitboxId, Cursor>> cursors;
  std::vector<DispatchNode> dispatch;
  std::unordered_map<FocusId, std::size_t> focus_nodes;
  std::vector<FocusId> tab_order;
  std::unordered_map<GlobalElementId, Bounds> element_bounds;
  std::vector<Window::ElementRecord> elements;
  std::unordered_map<GlobalElementId, std::size_t> element_index;
  std::unordered_map<GlobalElementId, std::vector<std::string>> texts;
  std::unordered_map<KeyedKey, std::shared_ptr<void>, KeyedKeyHash> keyed;
  Size viewport;

  // Leaves keyed, input_area and viewport untouched, so their values outlast the call. A new
  // per-frame container has to be added here, or its old entries carry over.
  void clear_for_next_frame() {
    layout.clear();
    scene.clear();
    // Refilled with one default entry instead of cleared, because id 0 must keep meaning
    // "anywhere" and the first real hitbox must get index 1.
    hitboxes.assign(1, Hitbox{});
    mouse_down.clear();
    mouse_up.clear();
    mouse_move.clear();
    wheel.clear();
    clicks.clear();
    hovers.clear();
    tooltips.clear();
    drag_sources.clear();
    drag_targets.clear();
    input_handler.reset();
    a11y.clear();
    cursors.clear();
    dispatch.clear();
    focus_nodes.clear();
    tab_order.clear();
    element_bounds.clear();
    elements.clear();
    element_index.clear();
    texts.clear();
  }
};

}  // namespace gui::detail
