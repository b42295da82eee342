#include "text_input/view.h"

#include "localization.h"
#include "text_input/accessible.h"
#include "text_input/actions.h"
#include "text_input/code.h"
#include "theme.h"
#include "ui/focus_scroll.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/image.h"
#include "tovrin-gui/platform_services.h"

#include <algorithm>

namespace tovrin_desktop::text_input {

using Cx = gui::Context<TextInputView>;

TextInputView::TextInputView(std::string label, std::string_view text, gui::FocusHandle focus)
    : model_(std::move(label), text), focus_(std::move(focus)) {
  focus_.set_tab_stop(true);
}

void TextInputView::composed(Cx& cx) {
  if (!model_.composed()) return;
  // Cleared on the next turn of the event loop, after the key that committed has been handled.
  auto weak = cx.weak_entity();
  cx.defer([weak](gui::App& app) {
    weak.update(app, [](TextInputView& v, Cx&) { v.model_.just_composed = false; });
  });
}

std::optional<std::string> TextInputView::text_for_range(gui::Range16 range, gui::Range16* actual, gui::Window&, Cx&) {
  auto [text, used] = model_.text_for_range({range.start, range.end});
  if (actual) *actual = {used.start, used.end};
  return text;
}

std::optional<gui::Selection16> TextInputView::selected_text_range(gui::Window&, Cx&) {
  const Range r = model_.selected_range_utf16();
  return gui::Selection16{{r.start, r.end}, model_.selection_reversed()};
}

std::optional<gui::Range16> TextInputView::marked_text_range(gui::Window&, Cx&) {
  const auto r = model_.marked_range_utf16();
  if (!r) return std::nullopt;
  return gui::Range16{r->start, r->end};
}

void TextInputView::unmark_text(gui::Window&, Cx& cx) {
  composed(cx);
  model_.unmark();
  cx.notify();
}

void TextInputView::replace_text_in_range(std::optional<gui::Range16> range, std::string_view text, gui::Window&, Cx& cx) {
  composed(cx);
  const bool just = model_.just_composed;
  model_.replace_text_in_range(range ? std::optional(Range{range->start, range->end}) : std::nullopt, text);
  model_.just_composed = just;
  cx.notify();
}

void TextInputView::replace_and_mark_text_in_range(std::optional<gui::Range16> range, std::string_view text,
                                                   std::optional<gui::Range16> selected, gui::Window&, Cx& cx) {
  model_.replace_and_mark_text_in_range(range ? std::optional(Range{range->start, range->end}) : std::nullopt, text,
                                        selected ? std::optional(Range{selected->start, selected->end}) : std::nullopt);
  cx.notify();
}

std::optional<gui::Bounds> TextInputView::bounds_for_range(gui::Range16 range, gui::Window&, Cx&) {
  const Range bytes = model_.byte_range(range.start, range.end);
  for (const LaidOutLine& line : lines_) {
    if (line.start <= bytes.start && bytes.start <= line.start + line.length) {
      const float x0 = line.shaped.x_for_index(bytes.start - line.start);
      const float x1 = line.shaped.x_for_index(std::min(bytes.end, line.start + line.length) - line.start);
      return gui::Bounds{{line.origin.x + x0, line.origin.y}, {std::max(x1 - x0, 1.0f), line.height}};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> TextInputView::character_index_for_point(gui::Point point, gui::Window&, Cx&) {
  for (const LaidOutLine& line : lines_) {
    if (point.y >= line.origin.y && point.y < line.origin.y + line.height && point.x >= line.origin.x &&
        point.x < line.origin.x + line.width) {
      return model_.utf16_offset(line.start + line.shaped.closest_index_for_x(point.x - line.origin.x));
    }
  }
  return std::nullopt;
}

std::size_t TextInputView::index_at(gui::Point point) const {
  if (lines_.empty()) return model_.content().size();
  if (point.y < lines_.front().origin.y) return lines_.front().start;
  for (const LaidOutLine& line : lines_) {
    if (point.y >= line.origin.y && point.y < line.origin.y + line.height) {
      return model_.snap_to_end(line.start + line.shaped.closest_index_for_x(point.x - line.origin.x));
    }
  }
  return model_.content().size();
}

std::optional<Range> TextInputView::chip_at(gui::Point point) const {
  for (const LaidOutLine& line : lines_) {
    if (point.y < line.origin.y || point.y >= line.origin.y + line.height) continue;
    const std::size_t line_end = line.start + line.length;
    for (const Range& chip : model_.chip_ranges()) {
      if (chip.start >= line_end || chip.end <= line.start) continue;
      const float x0 = line.origin.x + line.shaped.x_for_index(std::max(chip.start, line.start) - line.start);
      const float x1 = line.origin.x + line.shaped.x_for_index(std::min(chip.end, line_end) - line.start);
      if (point.x >= x0 && point.x < x1) return chip;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

const std::vector<Row>& TextInputView::rows(gui::TextSystem& text_system, const gui::Font& font, float width,
                                            float text_size) {
  const std::string& text = model_.content();
  if (wrapped_ && wrapped_->width == width && wrapped_->text_size == text_size && wrapped_->font == font &&
      wrapped_->text == text) {
    return *wrapped_->wrapped_rows;
  }
  const std::vector<Code> code = find_code(text);
  const gui::Font block_font = code_font(font);
  auto rows = std::make_shared<std::vector<Row>>();
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    const bool block = in_fenced_block(code, start);
    const auto pieces = line.empty() ? std::vector<gui::WrapBoundary>{}
                                     : text_system.wrap(line, block ? block_font : font, text_size,
                                                        block ? std::max(width - 16, 1.0f) : width);
    if (pieces.empty()) rows->push_back({start, end, false});
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const bool last = i + 1 == pieces.size();
      rows->push_back({start + pieces[i].start, last ? end : start + pieces[i + 1].start, !last});
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  wrapped_ = Wrapped{std::move(rows), text, font, text_size, width};
  return *wrapped_->wrapped_rows;
}

void TextInputView::copy(gui::App& app) const {
  if (auto text = model_.copy_text()) app.write_to_clipboard(gui::ClipboardItem::text(*text));
}

void TextInputView::cut(Cx& cx) {
  if (model_.selection().empty()) return;
  copy(cx);
  model_.replace_text_in_range(std::nullopt, "");
  cx.notify();
}

void TextInputView::paste(Cx& cx) {
  const auto item = cx.read_from_clipboard();
  if (!item) return;
  const auto text = item->text();
  if (!text) return;
  model_.replace_text_in_range(std::nullopt, *text);
  cx.notify();
}

namespace {

template <class A>
void on_motion(gui::Div& element, Cx& cx, Motion motion) {
  element.on_action<A>(cx.listener([motion](TextInputView& v, const A&, gui::Window&, Cx& c) {
    apply(v.model(), motion, v.current_rows());
    c.notify();
  }));
}

struct Paint {
  std::vector<LaidOutLine> lines;
};

}  // namespace

gui::AnyElement TextInputView::render(gui::Window& window, Cx& cx) {
  const theme::Palette palette = theme::Palette::current(cx);
  if (!blur_observed_) {
    blur_observed_ = true;
    blur_ = window.on_blur(focus_, cx, [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
      weak.update(app, [](TextInputView& v, Cx& c) {
        if (v.model_.end_composition()) c.notify();
      });
    });
  }
  const bool empty = model_.content().empty();
  const float rows = static_cast<float>(std::max<std::size_t>(model_.rows, 1));
  gui::Div element = gui::div();
  element.id(gui::ElementId::entity(cx.entity_id()).with_suffix("-input"))
      .key_context(key_context)
      .track_focus(focus_)
      .relative_()
      .flex_col()
      .w_full()
      .min_h(gui::rem(1.5f * rows + 0.75f))
      .px(gui::rem(0.75f))
      .py(gui::rem(0.375f))
      .rounded(gui::rem(0.5f))
      .border_1()
      .border_color(palette.border)
      .bg(model_.filled ? palette.sunken : palette.surface)
      .text_size(gui::rem(0.875f))
      .text_color(palette.text)
      .cursor(gui::Cursor::IBeam);
  describe_input(element, model_, window, cx);
  on_motion<Left>(element, cx, Motion::Left);
  on_motion<Right>(element, cx, Motion::Right);
  on_motion<SelectLeft>(element, cx, Motion::SelectLeft);
  on_motion<SelectRight>(element, cx, Motion::SelectRight);
  on_motion<WordLeft>(element, cx, Motion::WordLeft);
  on_motion<WordRight>(element, cx, Motion::WordRight);
  on_motion<SelectWordLeft>(element, cx, Motion::SelectWordLeft);
  on_motion<SelectWordRight>(element, cx, Motion::SelectWordRight);
  on_motion<Home>(element, cx, Motion::Home);
  on_motion<End>(element, cx, Motion::End);
  on_motion<SelectHome>(element, cx, Motion::SelectHome);
  on_motion<SelectEnd>(element, cx, Motion::SelectEnd);
  on_motion<Top>(element, cx, Motion::Top);
  on_motion<Bottom>(element, cx, Motion::Bottom);
  on_motion<SelectTop>(element, cx, Motion::SelectTop);
  on_motion<SelectBottom>(element, cx, Motion::SelectBottom);
  on_motion<SelectAll>(element, cx, Motion::SelectAll);
  element
      .on_action<Backspace>(cx.listener([](TextInputView& v, const Backspace&, gui::Window&, Cx& c) {
        backspace(v.model_);
        c.notify();
      }))
      .on_action<Delete>(cx.listener([](TextInputView& v, const Delete&, gui::Window&, Cx& c) {
        delete_forward(v.model_);
        c.notify();
      }))
      .on_action<Copy>(cx.listener([](TextInputView& v, const Copy&, gui::Window&, Cx& c) { v.copy(c); }))
      .on_action<Cut>(cx.listener([](TextInputView& v, const Cut&, gui::Window&, Cx& c) { v.cut(c); }))
      .on_action<Paste>(cx.listener([](TextInputView& v, const Paste&, gui::Window&, Cx& c) { v.paste(c); }))
      .on_key_down(cx.listener([](TextInputView& v, const gui::KeyDownEvent& e, gui::Window& w, Cx& c) {
        const bool fence_open = v.model_.auto_grow && !v.model_.masked &&
                                in_fenced_block(find_code(v.model_.content()), v.model_.cursor());
        const KeyOutcome outcome = multiline_key(v.model_, e.keystroke, v.current_rows(), fence_open);
        if (outcome == KeyOutcome::NotHandled) return;
        w.stop_propagation();
        c.notify();
        if (outcome != KeyOutcome::Consumed) c.emit(Submitted{outcome == KeyOutcome::SubmittedSecondary});
      }))
      .on_mouse_down(gui::MouseButton::Left, cx.listener([](TextInputView& v, const gui::MouseDownEvent& e, gui::Window& w, Cx& c) {
        v.focus_.focus(w);
        if (!e.modifiers.shift) {
          if (const auto chip = v.chip_at(e.position)) {
            v.model_.select(chip->end, chip->end);
            c.notify();
            c.emit(ChipClicked{v.model_.content().substr(chip->start, chip->length())});
            return;
          }
        }
        const std::size_t at = v.model_.snap(v.index_at(e.position));
        v.model_.select(e.modifiers.shift ? v.model_.anchor() : at, at);
        c.notify();
      }));

  // The shown text: masked for a password field; the placeholder while empty.
  const std::string shown = model_.masked ? mask(model_.content()) : model_.content();
  const std::string placeholder(localization::tr(cx, model_.label()));
  const Range selection = model_.selection();
  const auto marked = model_.marked_range();
  const std::size_t cursor = model_.cursor();
  const bool focused = focus_.is_focused(window);
  auto self = cx.entity();
  // Code is looked for only where it is drawn as code: auto-growing, unmasked inputs.
  const std::vector<Code> code = model_.auto_grow && !model_.masked ? find_code(model_.content()) : std::vector<Code>{};
  const std::vector<Range> chips = model_.chip_ranges();
  const std::optional<Range> selected_chip =
      std::find(chips.begin(), chips.end(), selection) != chips.end() ? std::optional(selection) : std::nullopt;
  const float line_count = static_cast<float>(std::max<std::size_t>(1, std::count(shown.begin(), shown.end(), '\n') + 1));
  element.child(
      gui::canvas(
          [](gui::Bounds, gui::Window&, gui::App&) { return 0; },
          [shown, placeholder, empty, show_placeholder = model_.show_placeholder, selection, marked, cursor, focused, palette,
           self, code, chips, selected_chip, wraps = model_.auto_grow.has_value()](gui::Bounds bounds, int&, gui::Window& w, gui::App& app) {
            const gui::TextStyle& style = w.text_style();
            const gui::Font font{style.font_family, style.font_weight, style.italic};
            const float line_height = style.line_height_px(w.rem_size());
            std::vector<LaidOutLine> lines;
            if (empty && show_placeholder) {
              auto line = app.text_system().shape_line(placeholder, font, style.font_size);
              w.paint_shaped_line(line, bounds.origin, line_height, palette.text_subtle);
            }
            // An auto-growing input shows visual rows; other inputs their lines.
            std::vector<Row> items;
            if (wraps) {
              self.update(app, [&](TextInputView& v, Cx&) {
                items = v.rows(app.text_system(), font, bounds.size.width, style.font_size);
              });
            } else {
              for (std::size_t s = 0;;) {
                const std::size_t e = std::min(shown.find('\n', s), shown.size());
                items.push_back({s, e, false});
                if (e >= shown.size()) break;
                s = e + 1;
              }
            }
            float y = bounds.origin.y;
            for (const Row& item : items) {
              const std::size_t start = item.start, end = item.end;
              const std::string_view text = std::string_view(shown).substr(start, end - start);
              const bool in_block = in_fenced_block(code, start);
              const gui::Font line_font = in_block ? code_font(font) : font;
              const auto runs = styled_runs(start, end, line_font,
                                            {palette.text, palette.accent_text, palette.on_brand, palette.brand_text}, marked,
                                            chips, selected_chip, code, {});
              gui::ShapedLine shaped = app.text_system().shape_line(text, line_font, style.font_size, runs);
              const float indent = in_block ? 8 : 0;
              const auto x_of = [&](std::size_t byte) {
                return bounds.origin.x + indent + shaped.x_for_index(std::clamp(byte, start, end) - start);
              };
              if (in_block) {
                w.paint_quad(gui::Quad{{{bounds.origin.x, y}, {bounds.size.width, line_height}}, {}, palette.control, {}, {}});
              }
              for (const Code& span : code) {
                if (span.block || span.end <= start || span.start >= end) continue;
                const float x0 = x_of(span.start), x1 = x_of(span.end);
                w.paint_quad(gui::Quad{{{x0, y + 1}, {x1 - x0, line_height - 2}}, gui::Corners<float>::all(4), palette.control, {}, {}});
              }
              if (selection.start < selection.end && selection.start <= end && selection.end >= start) {
                const float x0 = x_of(selection.start), x1 = x_of(selection.end);
                w.paint_quad(gui::Quad{{{x0, y}, {std::max(x1 - x0, 2.0f), line_height}}, {}, palette.selection, {}, {}});
              }
              if (!(empty && show_placeholder)) w.paint_shaped_line(shaped, {bounds.origin.x + indent, y}, line_height, palette.text);
              if (focused && cursor >= start && (cursor < end || (cursor == end && !item.soft_wrap))) {
                w.paint_quad(gui::Quad{{{x_of(cursor), y}, {1.5f, line_height}}, {}, palette.accent, {}, {}});
              }
              lines.push_back({start, end - start, {bounds.origin.x + indent, y}, std::max(bounds.size.width, shaped.width()), line_height, shaped});
              y += line_height;
            }
            self.update(app, [&](TextInputView& v, Cx&) { v.set_lines(std::move(lines)); });
            w.handle_input(self.read(app).focus_handle(), std::make_unique<gui::EntityInputHandler<TextInputView>>(self, w),
                           bounds);
          })
          .w_full()
          .h(gui::rem(1.25f * line_count)));
  element.child(ui::FocusProbe{}).child(ui::focus_ring_child(focus_, window, palette));
  return element.into_any();
}

}  // namespace tovrin_desktop::text_input
