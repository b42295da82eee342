// The accessibility tree through Qt's interfaces: the window host's widget answers with our root nodes
// as its children; each node gets one registered interface, created on demand and kept by node id.
#include "qt/accessibility.h"

#include "qt/window_host.h"
#include "tovrin-gui/text_system.h"
#include "tovrin-gui/window.h"

#include <QAccessibleWidget>
#include <QWindow>

#include <algorithm>
#include <string>

namespace gui {

namespace {

// The function-local static exists from the first call on, whatever order other statics start in.
// Returning a reference lets the setter replace the sink.
std::function<void(QAccessibleEvent&)>& event_sink() {
  static std::function<void(QAccessibleEvent&)> sink;
  return sink;
}

// Callers build their events on the stack, so a sink must not keep the reference after it returns.
void send(QAccessibleEvent& event) {
  if (event_sink()) {
    event_sink()(event);
  } else {
    QAccessible::updateAccessibility(&event);
  }
}

// Several roles share one Qt role, so the difference has to come from elsewhere: a password input
// is EditableText here, and state() adds the password flag.
QAccessible::Role to_qt(Role role) {
  switch (role) {
    case Role::None: return QAccessible::Client;
    case Role::Button: return QAccessible::Button;
    case Role::CheckBox: return QAccessible::CheckBox;
    case Role::RadioGroup: return QAccessible::Grouping;
    case Role::RadioButton: return QAccessible::RadioButton;
    case Role::Menu: return QAccessible::PopupMenu;
    case Role::MenuItem:
    case Role::RadioMenuItem: return QAccessible::MenuItem;
    case Role::Dialog: return QAccessible::Dialog;
    case Role::AlertDialog:
    case Role::Alert: return QAccessible::AlertMessage;
    case Role::StaticText:
    case Role::Label:
    case Role::TextRun: return QAccessible::StaticText;
    case Role::Image: return QAccessible::Graphic;
    case Role::TextInput:
    case Role::MultilineTextInput:
    case Role::PasswordInput: return QAccessible::EditableText;
    case Role::List: return QAccessible::List;
    case Role::ListItem:
    case Role::ListOption: return QAccessible::ListItem;
    case Role::TreeItem: return QAccessible::TreeItem;
    case Role::Status: return QAccessible::StatusBar;
  }
  // Reached only by a value outside the listed roles.
  return QAccessible::Client;
}

QString qs(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

bool is_text_input(Role r) { return r == Role::TextInput || r == Role::MultilineTextInput || r == Role::PasswordInput; }

// An input's text as UTF-8, and where each text-run child starts in it (bytes): the text of its
// text-run children when it has some, else its value.
std::string input_text(const A11yTree& tree, const A11yNode& input, std::unordered_map<A11yNodeId, std::size_t>* starts) {
  std::string out;
  bool runs = false;
  // Children are indices into tree.nodes, not node ids.
  for (std::size_t i : input.children) {
    const A11yNode& child = tree.nodes[i];
    if (!child.properties.text_run) continue;
    runs = true;
    // The start is noted before the text is appended, so runs "ab" and "cd" start at 0 and 2.
    if (starts) (*starts)[child.id] = out.size();
    out += child.properties.text_run->text;
  }
  // An input with runs that are all empty gives an empty text and does not fall back to its value.
  return runs ? out : input.properties.value.value_or("");
}

// An input's selection as (anchor, focus) in UTF-16 offsets of its whole text.
std::optional<std::pair<std::size_t, std::size_t>> input_selection16(const A11yTree& tree, const A11yNode& input) {
  if (!input.properties.text_selection) return std::nullopt;
  std::unordered_map<A11yNodeId, std::size_t> starts;
  const std::string text = input_text(tree, input, &starts);
  // Turns a place inside one run into an offset in the whole text. With runs "é" and "ab",
  // character 1 of the second run is byte 2 + 1 = 3, which is UTF-16 offset 2.
  auto offset = [&](A11yNodeId run, std::size_t character) -> std::size_t {
    auto start = starts.find(run);
    // Ids that are not runs of this input give 0, which covers an input whose text comes from its
    // value. It also ensures that the lookup below finds a node with a text run.
    if (start == starts.end()) return 0;
    std::size_t byte = start->second;
    const auto& lengths = tree.find(run)->properties.text_run->character_lengths;
    // A character count past the run's end stops at that end.
    for (std::size_t i = 0; i < character && i < lengths.size(); ++i) byte += lengths[i];
    return byte_to_utf16(text, byte);
  };
  const A11yTextSelection& s = *input.properties.text_selection;
  // The pair is not sorted: focus comes before anchor when the selection was made backwards.
  return std::pair{offset(s.anchor_node, s.anchor), offset(s.focus_node, s.focus)};
}

// Tells readers which part of an input's text changed: only the middle between the common start and
// end, never splitting a surrogate pair, so they can echo what was typed or deleted.
void send_text_update(QAccessibleInterface* input, const QString& before, const QString& after) {
  // From "abcd" to "abXd" the prefix is 2 and the suffix 1, so the event reports "c" replaced by
  // "X" at position 2.
  qsizetype prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  // Two different characters can share their high surrogate; the prefix then ends inside a pair
  // and gives that unit back.
  if (prefix > 0 && before[prefix - 1].isHighSurrogate()) --prefix;
  qsizetype suffix = 0;
  // The suffix may use only what the prefix left over, or the two would overlap: "aa" to "aaa" has
  // prefix 2 and suffix 0, so one "a" is inserted at 2.
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  // The same care at the other end: a suffix that begins with a low surrogate gives up that unit,
  // so the whole pair counts as changed.
  if (suffix > 0 && before[before.size() - suffix].isLowSurrogate()) --suffix;
  QAccessibleTextUpdateEvent e(input, static_cast<int>(prefix), before.mid(prefix, before.size() - prefix - suffix),
                               after.mid(prefix, after.size() - prefix - suffix));
  send(e);
}

// One node of the last frame's tree, looked up again on every question so a node that went away
// answers as invalid. Text inputs also answer as a text interface over their whole text, in UTF-16
// offsets: the text of their text-run children when they have some, else their value.
class NodeInterface final : public QAccessibleInterface, public QAccessibleTextInterface {
 public:
  void* interface_cast(QAccessible::InterfaceType type) override {
    const A11yNode* n = node();
    if (type == QAccessible::TextInterface && n && is_text_input(n->properties.role)) {
      // The cast matters because the result is a void pointer: the text interface is the second
      // base and may lie at another address than this.
      return static_cast<QAccessibleTextInterface*>(this);
    }
    return nullptr;
  }

  // ---- QAccessibleTextInterface ----
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // An input has at most one selection, so other indices answer with an empty range.
    if (index != 0) return;
    if (auto s = selection16()) {
      *start = static_cast<int>(std::min(s->first, s->second));
      *end = static_cast<int>(std::max(s->first, s->second));
    }
  }
  int selectionCount() const override {
    auto s = selection16();
    // A bare caret is stored as a selection with equal ends and does not count as one.
    return s && s->first != s->second ? 1 : 0;
  }
  // The text interface is for reading: this and the other setters leave the input as it is.
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override {
    auto s = selection16();
    // The caret is the focus end, which for a backwards selection is the smaller offset.
    return s ? static_cast<int>(s->second) : 0;
  }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override { return whole_text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(whole_text().size()); }
  // Without positions for single characters, the answer is the rectangle of the whole input.
  QRect characterRect(int) const override { return rect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    // Equal start and end with an empty string tell the reader that there is no attribute run
    // here.
    return {};
  }

  NodeInterface(QtWindowHost* host, A11yNodeId id) : host_(host), id_(id) {}

  bool isValid() const override { return host_ && node() != nullptr; }
  // Nodes have no QObject behind them, so Qt knows them by the id they get when registered.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return host_ ? host_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    const A11yNode* n = node();
    if (!n) return nullptr;
    // A root node has no parent index; its parent is the interface of the host widget, which lists
    // the same roots as its children.
    if (!n->parent) return QAccessible::queryAccessibleInterface(host_);
    return host_->accessible_node(tree().nodes[*n->parent].id);
  }
  QAccessibleInterface* child(int index) const override {
    const A11yNode* n = node();
    // The index is checked before the cast result is used, so a negative or stale index from a
    // client gives null.
    if (!n || index < 0 || static_cast<std::size_t>(index) >= n->children.size()) return nullptr;
    return host_->accessible_node(tree().nodes[n->children[static_cast<std::size_t>(index)]].id);
  }
  int childCount() const override {
    const A11yNode* n = node();
    return n ? static_cast<int>(n->children.size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const A11yNode* n = node();
    if (!n) return -1;
    for (std::size_t i = 0; i < n->children.size(); ++i) {
      // Comparing pointers works as long as a node id keeps the same interface between calls,
      // which is what AccessibleNodes::get provides for.
      if (host_->accessible_node(tree().nodes[n->children[i]].id) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const A11yNode* n = node();
    if (!n) return nullptr;
    // Looks at direct children only and takes the first one in tree order, so overlapping children
    // are settled by that order.
    for (std::size_t i : n->children) {
      auto* c = host_->accessible_node(tree().nodes[i].id);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    const A11yNode* n = node();
    if (!n) return {};
    const A11yProperties& p = n->properties;
    switch (t) {
      case QAccessible::Name:
        // A text run is named by its text, and its label is not consulted.
        if (p.text_run) return QString::fromStdString(p.text_run->text);
        return qs(p.label);
      case QAccessible::Value: return qs(p.value);
      case QAccessible::Description: return qs(p.description);
      case QAccessible::Accelerator: return qs(p.keyshortcuts);
      case QAccessible::Help: return qs(p.placeholder);
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const A11yNode* n = node();
    if (!n || !host_) return {};
    const QPoint origin = host_->mapToGlobal(QPoint(0, 0));
    // Node bounds are relative to the widget, so its global position is added. The casts cut
    // fractions off: a width of 10.7 becomes 10.
    return QRect(origin.x() + static_cast<int>(n->bounds.left()), origin.y() + static_cast<int>(n->bounds.top()),
                 static_cast<int>(n->bounds.size.width), static_cast<int>(n->bounds.size.height));
  }
  QAccessible::Role role() const override {
    const A11yNode* n = node();
    return n ? to_qt(n->properties.role) : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const A11yNode* n = node();
    if (!n) {
      s.invalid = true;
      return s;
    }
    const A11yProperties& p = n->properties;
    s.disabled = p.disabled;
    s.focused = n->focused;
    s.modal = p.modal;
    s.hasPopup = p.has_popup;
    s.active = p.active_descendant;
    // An unset value means the node cannot be toggled at all, while a set false means it can and
    // is off. A button shows this as pressed, other roles as checked.
    if (p.toggled) {
      s.checkable = true;
      if (p.role == Role::Button) {
        s.pressed = *p.toggled;
      } else {
        s.checked = *p.toggled;
      }
    }
    if (p.expanded) {
      s.expandable = true;
      s.expanded = *p.expanded;
      // Expanded and collapsed are separate flags in Qt, so both are set from the one value.
      s.collapsed = !*p.expanded;
    }
    if (p.selected) {
      s.selectable = true;
      s.selected = *p.selected;
    }
    if (p.role == Role::PasswordInput) s.passwordEdit = true;
    if (p.role == Role::MultilineTextInput) s.multiLine = true;
    if (p.role == Role::TextInput || p.role == Role::MultilineTextInput || p.role == Role::PasswordInput) {
      s.editable = true;
      s.focusable = true;
    }
    return s;
  }

 private:
  // The tree is fetched on each call, and pointers into it must not be stored here, since a later
  // frame may replace the nodes.
  const A11yTree& tree() const { return host_->gui_window().a11y_tree(); }
  const A11yNode* node() const { return host_ ? tree().find(id_) : nullptr; }

  QString whole_text() const {
    const A11yNode* n = node();
    return n ? QString::fromStdString(input_text(tree(), *n, nullptr)) : QString();
  }
  std::optional<std::pair<std::size_t, std::size_t>> selection16() const {
    const A11yNode* n = node();
    return n ? input_selection16(tree(), *n) : std::nullopt;
  }
  // A plain pointer that is not cleared if the widget goes away, so the interfaces must be dropped
  // first, as clear does.
  QtWindowHost* host_;
  A11yNodeId id_;
};

// The host widget: its children are the tree's roots.
class HostInterface final : public QAccessibleWidget {
 public:
  explicit HostInterface(QtWindowHost* host) : QAccessibleWidget(host, QAccessible::Window), host_(host) {}
  // Counts the tree's roots in place of the widget's own child widgets; child and indexOfChild
  // must use the same list to agree with it.
  int childCount() const override { return static_cast<int>(host_->gui_window().a11y_tree().roots.size()); }
  QAccessibleInterface* child(int index) const override {
    const A11yTree& tree = host_->gui_window().a11y_tree();
    if (index < 0 || static_cast<std::size_t>(index) >= tree.roots.size()) return nullptr;
    return host_->accessible_node(tree.nodes[tree.roots[static_cast<std::size_t>(index)]].id);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const A11yTree& tree = host_->gui_window().a11y_tree();
    for (std::size_t i = 0; i < tree.roots.size(); ++i) {
      if (host_->accessible_node(tree.nodes[tree.roots[i]].id) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return host_->windowTitle();
    // Everything except the name is left to Qt's widget interface.
    return QAccessibleWidget::text(t);
  }

 private:
  QtWindowHost* host_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  // Returning null for other objects lets Qt go on to its other factories.
  if (auto* host = dynamic_cast<QtWindowHost*>(object)) return new HostInterface(host);
  return nullptr;
}

}  // namespace

// Setting an empty function sends events to Qt again.
void set_accessibility_event_sink(std::function<void(QAccessibleEvent&)> sink) { event_sink() = std::move(sink); }

void install_accessibility_factory() {
  // The static initialiser runs once, so repeated calls do not install the factory a second time.
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

QAccessibleInterface* AccessibleNodes::get(QtWindowHost* host, A11yNodeId id) {
  auto found = ids_.find(id);
  if (found != ids_.end()) {
    // Qt may already have dropped the interface behind a remembered id; then a new one is made and
    // its id replaces the old entry.
    if (auto* existing = QAccessible::accessibleInterface(found->second)) return existing;
  }
  auto* created = new NodeInterface(host, id);
  // Registering hands the object to Qt's cache, so it is removed by id through
  // deleteAccessibleInterface and never deleted directly.
  ids_[id] = QAccessible::registerAccessibleInterface(created);
  return created;
}

// Compares the new frame with snapshots of the last one, so call it once the host's tree is the
// new one: interfaces created here read their answers from that tree.
void AccessibleNodes::after_frame(QtWindowHost* host, const A11yTree& tree, bool selection_changed) {
  // Interfaces of nodes that went away are dropped; changes become events.
  for (auto it = ids_.begin(); it != ids_.end();) {
    if (!tree.find(it->first)) {
      QAccessible::deleteAccessibleInterface(it->second);
      // The entry goes together with the interface, so a node that returns later under the same id
      // gets a new one.
      it = ids_.erase(it);
    } else {
      ++it;
    }
  }
  std::optional<A11yNodeId> focused;
  std::unordered_map<A11yNodeId, A11yProperties> now;
  std::unordered_map<A11yNodeId, InputState> inputs;
  for (const A11yNode& n : tree.nodes) {
    if (n.focused) focused = n.id;
    // Properties are copied because the next frame's comparison needs them after this tree has
    // changed.
    now.emplace(n.id, n.properties);
    if (is_text_input(n.properties.role)) {
      inputs.emplace(n.id, InputState{QString::fromStdString(input_text(tree, n, nullptr)), input_selection16(tree, n)});
    }
  }
  // With nobody listening no events are built, but the snapshots still move on. A reader that
  // starts later is then told only of changes from that frame onwards.
  if (!QAccessible::isActive() && !event_sink()) {
    shown_ = std::move(now);
    focused_ = focused;
    inputs_ = std::move(inputs);
    return;
  }
  for (const auto& [id, properties] : now) {
    auto before = shown_.find(id);
    // A node that is new in this frame has nothing to compare with, so it causes no change events.
    if (before == shown_.end() || before->second == properties) continue;
    QAccessibleInterface* iface = get(host, id);
    if (before->second.label != properties.label) {
      QAccessibleEvent e(iface, QAccessible::NameChanged);
      send(e);
    }
    if (before->second.value != properties.value) {
      QAccessibleEvent e(iface, QAccessible::ValueChanged);
      send(e);
    }
    // Sent for a difference in any property, so a changed label gives both a name event and this
    // one. Focus is not among the properties and is handled below.
    QAccessibleStateChangeEvent e(iface, QAccessible::State());
    send(e);
  }
  // Losing focus without another node gaining it sends nothing, but focused_ is still updated, so
  // the same node is announced when it gets focus back.
  if (focused && focused != focused_) {
    QAccessibleEvent e(get(host, *focused), QAccessible::Focus);
    send(e);
  }
  // A text input's caret and selection are told from what changed (below), with their positions.
  if (selection_changed && focused && !inputs.contains(*focused)) {
    // Other nodes have no text offsets to report, so the event only says that the selection
    // changed.
    QAccessibleEvent e(get(host, *focused), QAccessible::TextSelectionChanged);
    send(e);
  }
  for (const auto& [id, input] : inputs) {
    auto before = inputs_.find(id);
    if (before == inputs_.end()) continue;
    // The text change goes out before the caret, because the caret offsets below count in the new
    // text.
    if (before->second.text != input.text) send_text_update(get(host, id), before->second.text, input.text);
    // A selection that disappeared is not reported, since there is no position to give.
    if (before->second.selection != input.selection && input.selection) {
      const auto [anchor, focus] = *input.selection;
      if (anchor == focus) {
        // Equal ends mean a bare caret, so a cursor event is sent and not an empty selection.
        QAccessibleTextCursorEvent e(get(host, id), static_cast<int>(focus));
        send(e);
      } else {
        QAccessibleTextSelectionEvent e(get(host, id), static_cast<int>(std::min(anchor, focus)),
                                        static_cast<int>(std::max(anchor, focus)));
        // The range has lost its direction, so the caret is given separately: anchor 7 and focus 3
        // give the range 3 to 7 with the cursor at 3.
        e.setCursorPosition(static_cast<int>(focus));
        send(e);
      }
    }
  }
  // The snapshots may be replaced only here, after the comparisons that read the old ones.
  shown_ = std::move(now);
  focused_ = focused;
  inputs_ = std::move(inputs);
}

void AccessibleNodes::clear() {
  // Deleting through Qt's ids also covers interfaces that clients asked for. The snapshots stay,
  // so a later frame is still compared with the last one seen.
  for (const auto& [node, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  ids_.clear();
}

}  // namespace gui
