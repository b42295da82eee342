// The accessibility tree through Qt's interfaces: the window host's widget answers with our root nodes
// as its children; each node gets one registered interface, created on demand and kept by node id.
#include "qt/accessibility.h"

#include "qt/window_host.h"
#include "tovrin-gui/window.h"

#include <QAccessibleWidget>
#include <QWindow>

namespace gui {

namespace {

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
  return QAccessible::Client;
}

QString qs(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

// One node of the last frame's tree, looked up again on every question so a node that went away
// answers as invalid.
class NodeInterface final : public QAccessibleInterface {
 public:
  NodeInterface(QtWindowHost* host, A11yNodeId id) : host_(host), id_(id) {}

  bool isValid() const override { return host_ && node() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return host_ ? host_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    const A11yNode* n = node();
    if (!n) return nullptr;
    if (!n->parent) return QAccessible::queryAccessibleInterface(host_);
    return host_->accessible_node(tree().nodes[*n->parent].id);
  }
  QAccessibleInterface* child(int index) const override {
    const A11yNode* n = node();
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
      if (host_->accessible_node(tree().nodes[n->children[i]].id) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const A11yNode* n = node();
    if (!n) return nullptr;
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
  const A11yTree& tree() const { return host_->gui_window().a11y_tree(); }
  const A11yNode* node() const { return host_ ? tree().find(id_) : nullptr; }
  QtWindowHost* host_;
  A11yNodeId id_;
};

// The host widget: its children are the tree's roots.
class HostInterface final : public QAccessibleWidget {
 public:
  explicit HostInterface(QtWindowHost* host) : QAccessibleWidget(host, QAccessible::Window), host_(host) {}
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
    return QAccessibleWidget::text(t);
  }

 private:
  QtWindowHost* host_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  if (auto* host = dynamic_cast<QtWindowHost*>(object)) return new HostInterface(host);
  return nullptr;
}

}  // namespace

void install_accessibility_factory() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

QAccessibleInterface* AccessibleNodes::get(QtWindowHost* host, A11yNodeId id) {
  auto found = ids_.find(id);
  if (found != ids_.end()) {
    if (auto* existing = QAccessible::accessibleInterface(found->second)) return existing;
  }
  auto* created = new NodeInterface(host, id);
  ids_[id] = QAccessible::registerAccessibleInterface(created);
  return created;
}

void AccessibleNodes::after_frame(QtWindowHost* host, const A11yTree& tree, bool selection_changed) {
  // Interfaces of nodes that went away are dropped; changes become events.
  for (auto it = ids_.begin(); it != ids_.end();) {
    if (!tree.find(it->first)) {
      QAccessible::deleteAccessibleInterface(it->second);
      it = ids_.erase(it);
    } else {
      ++it;
    }
  }
  std::optional<A11yNodeId> focused;
  std::unordered_map<A11yNodeId, A11yProperties> now;
  for (const A11yNode& n : tree.nodes) {
    if (n.focused) focused = n.id;
    now.emplace(n.id, n.properties);
  }
  if (!QAccessible::isActive()) {
    shown_ = std::move(now);
    focused_ = focused;
    return;
  }
  for (const auto& [id, properties] : now) {
    auto before = shown_.find(id);
    if (before == shown_.end() || before->second == properties) continue;
    QAccessibleInterface* iface = get(host, id);
    if (before->second.label != properties.label) {
      QAccessibleEvent e(iface, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&e);
    }
    if (before->second.value != properties.value) {
      QAccessibleEvent e(iface, QAccessible::ValueChanged);
      QAccessible::updateAccessibility(&e);
    }
    QAccessibleStateChangeEvent e(iface, QAccessible::State());
    QAccessible::updateAccessibility(&e);
  }
  if (focused && focused != focused_) {
    QAccessibleEvent e(get(host, *focused), QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
  }
  if (selection_changed && focused) {
    QAccessibleEvent e(get(host, *focused), QAccessible::TextSelectionChanged);
    QAccessible::updateAccessibility(&e);
  }
  shown_ = std::move(now);
  focused_ = focused;
}

void AccessibleNodes::clear() {
  for (const auto& [node, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  ids_.clear();
}

}  // namespace gui
