#pragma once

// Elements: one instance lives for one frame. A frame calls request_layout on the whole tree
// (children before parents), lays it out, then prepaint and paint with absolute bounds.

#include "tovrin-gui/app.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/shared_string.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace gui {

class Window;
using LayoutId = std::uint32_t;

// "close", 7, {"tab", 3}, an entity id. Any UTF-8 text is valid.
class ElementId {
 public:
  struct Named {
    SharedString name;
    std::int64_t number;
    bool operator==(const Named&) const = default;
  };
  struct OfEntity {
    EntityId id;
    bool operator==(const OfEntity&) const = default;
  };

  ElementId(const char* name) : value_(SharedString(name)) {}
  ElementId(std::string_view name) : value_(SharedString(name)) {}
  ElementId(std::string name) : value_(SharedString(std::move(name))) {}
  ElementId(SharedString name) : value_(std::move(name)) {}
  ElementId(int number) : value_(static_cast<std::int64_t>(number)) {}
  ElementId(std::int64_t number) : value_(number) {}
  ElementId(std::size_t number) : value_(static_cast<std::int64_t>(number)) {}
  ElementId(SharedString name, std::int64_t number) : value_(Named{std::move(name), number}) {}
  ElementId(const char* name, std::int64_t number) : value_(Named{SharedString(name), number}) {}
  static ElementId entity(EntityId id) { return ElementId(OfEntity{id}); }

  ElementId with_suffix(std::string_view suffix) const { return ElementId(text() + std::string(suffix)); }
  std::string text() const;    // "close", "7", "tab-3", "entity-12"
  std::uint64_t hash() const;
  bool operator==(const ElementId&) const = default;

 private:
  explicit ElementId(OfEntity e) : value_(e) {}
  std::variant<SharedString, std::int64_t, Named, OfEntity> value_;
};

// Combines a parent's global id with one segment: the identity of an element across frames.
using GlobalElementId = std::uint64_t;
GlobalElementId child_global_id(GlobalElementId parent, const ElementId& id);

class Element {
 public:
  virtual ~Element() = default;
  virtual std::optional<ElementId> id() const { return std::nullopt; }
  // window.request_layout(style, children) or request_measured_layout(...).
  virtual LayoutId request_layout(Window& window, App& app) = 0;
  // Hitboxes, scroll, children's prepaint. Children lay out relative to these bounds.
  virtual void prepaint(Bounds bounds, Window& window, App& app) = 0;
  // Primitives, listeners.
  virtual void paint(Bounds bounds, Window& window, App& app) = 0;
};

// An owned element with its frame bookkeeping (id path, layout id, bounds).
class AnyElement {
 public:
  AnyElement() = default;
  explicit AnyElement(std::unique_ptr<Element> element) : element_(std::move(element)) {}
  AnyElement(AnyElement&&) noexcept = default;
  AnyElement& operator=(AnyElement&&) noexcept = default;

  explicit operator bool() const { return static_cast<bool>(element_); }
  Element* get() const { return element_.get(); }

  LayoutId request_layout(Window& window, App& app);
  void prepaint(Window& window, App& app);   // bounds from the layout, relative to the parent's origin
  void paint(Window& window, App& app);
  Bounds bounds() const { return bounds_; }
  LayoutId layout_id() const { return layout_id_; }
  AnyElement& into_any() { return *this; }

 private:
  std::unique_ptr<Element> element_;
  std::optional<ElementId> id_;   // read once per frame, in request_layout
  LayoutId layout_id_ = 0;
  Bounds bounds_;
};

// A component is any type with `AnyElement render(Window&, App&) &&`, rendered once.
template <class C>
concept Component = requires(C c, Window& w, App& a) {
  { std::move(c).render(w, a) } -> std::same_as<AnyElement>;
};

// A view is an entity type with `AnyElement render(Window&, Context<T>&)`.
template <class V>
concept View = requires(V v, Window& w, Context<V>& cx) {
  { v.render(w, cx) } -> std::same_as<AnyElement>;
};

namespace detail {

class ViewElementBase : public Element {
 public:
  explicit ViewElementBase(EntityId entity) : entity_(entity) {}
  std::optional<ElementId> id() const override { return ElementId::entity(entity_); }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 protected:
  virtual AnyElement render_view(Window& window, App& app) = 0;
  EntityId entity_;
  AnyElement child_;
};

template <class V>
class ViewElement final : public ViewElementBase {
 public:
  explicit ViewElement(Entity<V> entity) : ViewElementBase(entity.id()), entity_handle_(std::move(entity)) {}

 private:
  AnyElement render_view(Window& window, App& app) override {
    return entity_handle_.update(app, [&](V& view, Context<V>& cx) { return view.render(window, cx); });
  }
  Entity<V> entity_handle_;
};

template <class T>
struct is_entity : std::false_type {};
template <class V>
struct is_entity<Entity<V>> : std::true_type {
  using type = V;
};

class ComponentElementBase : public Element {
 public:
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 protected:
  virtual AnyElement render_component(Window& window, App& app) = 0;
  AnyElement child_;
};

template <class C>
class ComponentElement final : public ComponentElementBase {
 public:
  explicit ComponentElement(C component) : component_(std::move(component)) {}

 private:
  AnyElement render_component(Window& window, App& app) override { return std::move(*component_).render(window, app); }
  std::optional<C> component_ = std::nullopt;
};

}  // namespace detail

// A type-erased view: an entity whose type renders.
class AnyView {
 public:
  AnyView() = default;
  template <View V>
  AnyView(Entity<V> entity)
      : entity_id_(entity.id()),
        make_([entity](const AnyView&) { return AnyElement(std::make_unique<detail::ViewElement<V>>(entity)); }),
        type_(&typeid(V)),
        holder_(std::make_shared<Entity<V>>(entity)) {}

  explicit operator bool() const { return static_cast<bool>(make_); }
  EntityId entity_id() const { return entity_id_; }
  AnyElement into_element() const {
    GUI_ASSERT(static_cast<bool>(make_), "an empty AnyView was rendered");
    return make_(*this);
  }
  template <class V>
  std::optional<Entity<V>> downcast() const {
    if (!type_ || *type_ != typeid(V)) return std::nullopt;
    return *std::static_pointer_cast<Entity<V>>(holder_);
  }

 private:
  EntityId entity_id_ = 0;
  std::function<AnyElement(const AnyView&)> make_;
  const std::type_info* type_ = nullptr;
  std::shared_ptr<void> holder_;
};

AnyElement text(SharedString s);

// The innermost view whose element is being laid out, prepainted or painted; 0 outside any view.
EntityId current_view();

// Anything a child can be: an element builder, an AnyElement, a view entity, a component, text.
template <class T>
AnyElement into_any_element(T&& value) {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<D, AnyElement>) {
    return std::move(value);
  } else if constexpr (std::is_base_of_v<Element, D>) {
    return AnyElement(std::make_unique<D>(std::move(value)));
  } else if constexpr (std::is_same_v<D, AnyView>) {
    return value.into_element();
  } else if constexpr (detail::is_entity<D>::value) {
    return AnyElement(std::make_unique<detail::ViewElement<typename detail::is_entity<D>::type>>(value));
  } else if constexpr (Component<D>) {
    return AnyElement(std::make_unique<detail::ComponentElement<D>>(std::move(value)));
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    return text(SharedString(std::string_view(value)));
  } else if constexpr (std::is_same_v<D, SharedString>) {
    return text(value);
  } else if constexpr (std::is_same_v<D, std::string>) {
    return text(SharedString(value));
  } else {
    static_assert(sizeof(D) == 0, "not an element, view, component or text");
  }
}

}  // namespace gui
