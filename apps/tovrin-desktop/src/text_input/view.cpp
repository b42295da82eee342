/*
 * Connects the text model to the window: input method calls, mouse, keys and actions are turned
 * into model calls, followed by a redraw. Edits that may commit marked text go through
 * clear_composed_later right after the model call, because the model sets just_composed during it.
 * Questions about positions are answered from the laid-out lines given to set_lines, and these
 * count only while the model still holds the value they were made for. Row wrapping is cached
 * separately in shared_rows. render builds the element, hooks up the handlers and adds the
 * placeholder and the line element that receives this view.
 */
#include "text_input/view.h"

#include "localization.h"
#include "text_input/accessible.h"
#include "text_input/actions.h"
#include "text_input/code.h"
#include "text_input/highlight.h"
#include "text_input/input_line.h"
#include "theme.h"
#include "ui/focus_scroll.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/platform_services.h"

#include <algorithm>

namespace tovrin_desktop::text_input {

using Cx = gui::Context<TextInputView>;

TextInputView::TextInputView(std::string label, std::string_view text, gui::FocusHandle focus)
    : model_(std::move(label), text), focus_(std::move(focus)) {
  focus_.set_tab_stop(true);
}

void TextInputView::clear_composed_later(Cx& cx) {
  if (!model_.just_composed) return;
  // Posted, not deferred: the Enter that committed arrives as an event of its own after the
  // commit's, and must still find the flag set. The task does not redraw.
  cx.foreground().post([weak = cx.weak_entity()](gui::App& app) {
    weak.update(app, [](TextInputView& v, Cx&) { v.model_.just_composed = false; });
  });
}

std::optional<std::string> TextInputView::text_for_range(gui::Range16 range, gui::Range16* actual, gui::Window&, Cx&) {
  auto [text, used] = model_.text_for_range({range.start, range.end});
  // `actual` may be null. The range used can differ from the one asked for, for example when an
  // offset fell inside a surrogate pair.
  if (actual) *actual = {used.start, used.end};
  return text;
}

std::optional<gui::Selection16> TextInputView::selected_text_range(gui::Window&, Cx&) {
  const Range r = model_.selected_range_utf16();
  // The range runs from low to high whichever way the user selected; the flag carries the
  // direction.
  return gui::Selection16{{r.start, r.end}, model_.selection_reversed()};
}

std::optional<gui::Range16> TextInputView::marked_text_range(gui::Window&, Cx&) {
  const auto r = model_.marked_range_utf16();
  if (!r) return std::nullopt;
  return gui::Range16{r->start, r->end};
}

void TextInputView::unmark_text(gui::Window&, Cx& cx) {
  model_.unmark();
  // After the model call, since unmark is what may set the flag this looks at.
  clear_composed_later(cx);
  cx.notify();
}

void TextInputView::replace_text_in_range(std::optional<gui::Range16> range, std::string_view text, gui::Window&, Cx& cx) {
  model_.replace_text_in_range(range ? std::optional(Range{range->start, range->end}) : std::nullopt, text);
  clear_composed_later(cx);
  cx.notify();
}

void TextInputView::replace_and_mark_text_in_range(std::optional<gui::Range16> range, std::string_view text,
                                                   std::optional<gui::Range16> selected, gui::Window&, Cx& cx) {
  // No clear_composed_later here: replacing marked text with marked text goes on composing and
  // does not set just_composed.
  model_.replace_and_mark_text_in_range(range ? std::optional(Range{range->start, range->end}) : std::nullopt, text,
                                        selected ? std::optional(Range{selected->start, selected->end}) : std::nullopt);
  cx.notify();
}

gui::Bounds LaidOutLine::range_bounds(std::size_t a, std::size_t b) const {
  // Offsets outside the line are pulled to its edges, so a range over several lines can be passed
  // to each of them. On a line from 10 to 20, 15 to 30 gives the box of 15 to 20.
  const std::size_t lo = std::clamp(a, start, end()), hi = std::clamp(b, start, end());
  const float xa = x + shaped.x_for_index(lo - start), xb = x + shaped.x_for_index(hi - start);
  // The smaller x and the absolute difference give a proper box even where x falls as the index
  // rises, as in right-to-left text.
  return {{std::min(xa, xb), y}, {std::abs(xb - xa), height}};
}

std::vector<gui::Bounds> selection_bounds(const std::vector<LaidOutLine>& lines, Range range) {
  std::vector<gui::Bounds> out;
  for (const LaidOutLine& line : lines) {
    // Both comparisons are inclusive, so an empty range still gives a box of zero width at the
    // cursor, and a line the range only touches gives one too.
    if (line.start <= range.end && line.end() >= range.start) out.push_back(line.range_bounds(range.start, range.end));
  }
  return out;
}

// Lines laid out before the latest set_value are withheld, as their offsets may lie beyond the new
// text. Callers then see an empty list and use their fallbacks. Other edits do not change the
// count, which is why edit_selection clears lines_ itself.
const std::vector<LaidOutLine>& TextInputView::lines() const {
  static const std::vector<LaidOutLine> none;
  return lines_value_ == model_.values_set() ? lines_ : none;
}

void TextInputView::set_lines(std::vector<LaidOutLine> lines) {
  lines_ = std::move(lines);
  // Stamps the lines with the value they were laid out for, which lines() compares later.
  lines_value_ = model_.values_set();
}

std::optional<gui::Bounds> TextInputView::bounds_for_range(gui::Range16 range, gui::Window&, Cx&) {
  const Range bytes = model_.byte_range(range.start, range.end);
  // A soft-wrapped row's end belongs to the next row.
  for (const LaidOutLine& line : lines()) {
    // With a soft-wrapped row 0 to 5 followed by 5 to 9, offset 5 is found on the second row. Only
    // the row holding the start is reported; a range going on below is cut at that row's end.
    if (line.start <= bytes.start && (bytes.start < line.end() || (bytes.start == line.end() && !line.soft_wrap))) {
      return line.range_bounds(bytes.start, bytes.end);
    }
  }
  return std::nullopt;
}

void TextInputView::set_selected_range(gui::Range16 range, gui::Window& window, Cx& cx) {
  model_.set_selected_range({range.start, range.end});
  // Assistive clients keep their own idea of the selection, so they are told as well as the screen
  // redrawn.
  window.notify_a11y_selection_changed(focus_);
  cx.notify();
}

std::vector<gui::Bounds> TextInputView::selection_bounds_for_range(gui::Range16 range, gui::Window&, Cx&) {
  return selection_bounds(lines(), model_.byte_range(range.start, range.end));
}

std::optional<std::size_t> TextInputView::character_index_for_point(gui::Point point, gui::Window&, Cx&) {
  for (const LaidOutLine& line : lines()) {
    // The point must lie inside a line in both directions; beside or below the text there is no
    // answer. hit_test is the lenient counterpart for the mouse.
    if (point.y >= line.y && point.y < line.y + line.height && point.x >= line.x && point.x < line.x + line.width) {
      return model_.utf16_offset(line.start + line.shaped.closest_index_for_x(point.x - line.x));
    }
  }
  return std::nullopt;
}

namespace {

const LaidOutLine* line_at(const std::vector<LaidOutLine>& lines, float y) {
  for (const LaidOutLine& line : lines) {
    // Half-open, so a point on the border of two adjoining lines belongs to the lower one. The
    // result points into `lines` and is good only while that vector is unchanged.
    if (y >= line.y && y < line.y + line.height) return &line;
  }
  return nullptr;
}

}  // namespace

std::size_t TextInputView::hit_test(gui::Point point) const {
  const LaidOutLine* line = line_at(lines(), point.y);
  // Only y picks the line, so a point left or right of it gives the closest index on that line.
  // With no line at that height the end of the content is returned.
  return line ? line->start + line->shaped.closest_index_for_x(point.x - line->x) : model_.content().size();
}

std::size_t TextInputView::index_at(gui::Point point) const {
  const std::vector<LaidOutLine>& laid = lines();
  // Above the first laid-out line the answer is that line's start, not the end of the text that
  // hit_test would give.
  if (!line_at(laid, point.y) && !laid.empty() && point.y < laid.front().y) return laid.front().start;
  return model_.snap_to_end(hit_test(point));
}

std::optional<Range> TextInputView::chip_at(gui::Point point) const {
  const LaidOutLine* line = line_at(lines(), point.y);
  if (!line) return std::nullopt;
  for (const Range& chip : model_.chip_ranges()) {
    // Skips chips that only touch this line. A chip wrapped over two rows is tested with the part
    // on this one, so both parts respond.
    if (chip.start >= line->end() || chip.end <= line->start) continue;
    const gui::Bounds bounds = line->range_bounds(chip.start, chip.end);
    if (point.x >= bounds.left() && point.x < bounds.right()) return chip;
  }
  return std::nullopt;
}

const std::vector<Row>& TextInputView::rows(gui::TextSystem& text_system, const gui::Font& font, float width,
                                            float text_size) {
  // The reference lasts until the rows are wrapped again; whoever needs them longer takes
  // shared_rows.
  return *shared_rows(text_system, font, width, text_size);
}

std::shared_ptr<const std::vector<Row>> TextInputView::shared_rows(gui::TextSystem& text_system, const gui::Font& font,
                                                                   float width, float text_size) {
  const std::string& text = model_.content();
  // Wrapping depends on exactly these four inputs. The text is compared last, so the cheap
  // differences are found first.
  if (wrapped_ && wrapped_->width == width && wrapped_->text_size == text_size && wrapped_->font == font &&
      wrapped_->text == text) {
    return wrapped_->wrapped_rows;
  }
  const std::vector<Code> code = find_code(text);
  const gui::Font block_font = code_font(font);
  // A new vector for each wrap rather than a refill of the old one, so holders of the earlier
  // pointer keep a consistent set of rows.
  auto rows = std::make_shared<std::vector<Row>>();
  std::size_t start = 0;
  while (true) {
    // Without another line feed `find` returns npos, and the minimum turns that into the end of
    // the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    const bool block = in_fenced_block(code, start);
    // Fenced code is measured in its own font and in a narrower width, kept at 1 or more so that a
    // tiny field does not ask for a zero or negative wrap width.
    const auto pieces = line.empty() ? std::vector<gui::WrapBoundary>{}
                                     : text_system.wrap(line, block ? block_font : font, text_size,
                                                        block ? std::max(width - 16, 1.0f) : width);
    // An empty line still takes a row, so there is at least one even for empty text.
    if (pieces.empty()) rows->push_back({start, end, false});
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const bool last = i + 1 == pieces.size();
      // Pieces are offsets within the line, and each row ends where the next piece begins. A
      // 9-byte line at 10 with pieces at 0 and 6 gives {10, 16} soft-wrapped and {16, 19} not.
      rows->push_back({start + pieces[i].start, last ? end : start + pieces[i + 1].start, !last});
    }
    // Checked after the rows are added, so a closing line feed yields one more empty row: "a\n"
    // gives {0, 1} and {2, 2}.
    if (end >= text.size()) break;
    start = end + 1;
  }
  wrapped_ = Wrapped{std::move(rows), text, font, text_size, width};
  return wrapped_->wrapped_rows;
}

std::vector<std::vector<SyntaxSpan>> TextInputView::syntax_spans(bool dark, std::size_t first, std::size_t count) {
  return visible_syntax_spans(model_, dark, first, count);
}

bool TextInputView::edit_selection(Range range, std::string_view text, std::optional<std::size_t> select_leading,
                                   gui::Window& window, Cx& cx) {
  // A refused edit changed nothing, so focus and layout stay as they are.
  if (!model_.edit_selection(range, text, select_leading)) return false;
  clear_composed_later(cx);
  lines_.clear();   // laid out for the old text
  focus_.focus(window);
  cx.notify();
  return true;
}

void TextInputView::set_filled(bool filled, Cx& cx) {
  if (model_.filled == filled) return;
  model_.filled = filled;
  cx.notify();
}

void TextInputView::set_rows(std::size_t rows, Cx& cx) {
  const std::size_t before = model_.rows;
  model_.set_rows(rows);
  // Compared after the call because the model raises values below 2: asking for 1 when it already
  // has 2 changes nothing and needs no redraw.
  if (model_.rows != before) cx.notify();
}

void TextInputView::set_auto_grow(std::size_t min_rows, std::size_t max_rows, Cx& cx) {
  // Adjusts the limits of an input that already grows; it does not turn growing on for others.
  if (!model_.auto_grow || *model_.auto_grow == std::pair(min_rows, max_rows)) return;
  model_.auto_grow = std::pair(min_rows, max_rows);
  cx.notify();
}

void TextInputView::copy(gui::App& app) const {
  // With no selection or a masked input there is no text, and the clipboard keeps what it had.
  if (auto text = model_.copy_text()) app.write_to_clipboard(gui::ClipboardItem::text(*text));
}

void TextInputView::cut(Cx& cx) {
  if (model_.selection().empty()) return;
  // Copied before the edit, which removes the selected text.
  copy(cx);
  model_.replace_text_in_range(std::nullopt, "");
  clear_composed_later(cx);
  cx.notify();
}

void TextInputView::paste(Cx& cx) {
  const auto item = cx.read_from_clipboard();
  if (!item) return;
  const auto text = item->text();
  if (!text) return;
  // The model normalises the line breaks, so several lines pasted into a one-row field are joined
  // by spaces.
  model_.replace_text_in_range(std::nullopt, *text);
  clear_composed_later(cx);
  cx.notify();
}

VariantLook variant_look(unsigned variant, bool filled) {
  // Sizes are in rem and so follow the root font size. Only the default case looks at `filled`.
  switch (variant) {
    case 1: return {0.75f, 0.3125f, 0.5625f, 0.5f};
    case 2: return {0.8125f, 0.375f, 0.75f, 0.0f};
    case 3: return {0.8125f, 0.0f, 0.0f, 0.0f};
    default: return {0.875f, filled ? 0.6875f : 0.4375f, 0.6875f, 0.5f};
  }
}

bool has_frame(const TextInput& input) { return !input.auto_grow && input.variant != 3; }

namespace {

// Moving the cursor or the selection tells assistive clients, then redraws.
void moved(TextInputView& v, gui::Window& w, Cx& cx) {
  w.notify_a11y_selection_changed(v.focus_handle());
  cx.notify();
}

template <class A>
void on_motion(gui::Div& element, Cx& cx, Motion motion) {
  element.on_action<A>(cx.listener([motion](TextInputView& v, const A&, gui::Window& w, Cx& c) {
    // Vertical and line motions depend on where rows wrap, so the current rows go along with the
    // motion.
    apply(v.model(), motion, v.current_rows());
    moved(v, w, c);
  }));
}

template <class A>
void on_deletion(gui::Div& element, Cx& cx, Deletion (*remove)(TextInput&)) {
  element.on_action<A>(cx.listener([remove](TextInputView& v, const A&, gui::Window& w, Cx& c) {
    // A deletion can answer that it selected a chip; that is a change of selection, so assistive
    // clients hear of it as they do for a motion.
    if (remove(v.model()) == Deletion::SelectedChip) w.notify_a11y_selection_changed(v.focus_handle());
    v.clear_composed_later(c);
    c.notify();
  }));
}

}  // namespace

void TextInputView::click(const gui::MouseDownEvent& e, gui::Window& w, Cx& cx) {
  focus_.focus(w);
  // With Shift held the click extends the selection, so the chip branch is left out and no
  // ChipClicked is sent.
  if (!e.modifiers.shift) {
    if (const auto chip = chip_at(e.position)) {
      // The cursor goes behind the chip and nothing stays selected, before listeners receive the
      // chip's text.
      model_.select(chip->end, chip->end);
      moved(*this, w, cx);
      cx.emit(ChipClicked{model_.content().substr(chip->start, chip->length())});
      return;
    }
  }
  // snap compares with the cursor from before this click, so it has to run ahead of select. Inside
  // a chip {3, 8}, a cursor that was at 0 goes to 8, one that was at 10 goes to 3.
  const std::size_t at = model_.snap(hit_test(e.position));
  model_.select(e.modifiers.shift ? model_.anchor() : at, at);
  moved(*this, w, cx);
}

gui::AnyElement TextInputView::render(gui::Window& window, Cx& cx) {
  const theme::Palette palette = theme::Palette::current(cx);
  // render runs for each redraw, so the flag keeps the blur observer from being registered again.
  // The observer ends a composition when focus leaves and redraws only if there was one.
  if (!blur_observed_) {
    blur_observed_ = true;
    blur_ = window.on_blur(focus_, cx, [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
      weak.update(app, [](TextInputView& v, Cx& c) {
        if (v.model_.end_composition()) c.notify();
      });
    });
  }
  const VariantLook look = variant_look(model_.variant, model_.filled);
  const bool framed = has_frame(model_);
  const bool focused = focus_.is_focused(window);
  gui::Div element = gui::div();
  element.id("text-input").key_context(key_context).track_focus(focus_).cursor(gui::Cursor::IBeam).w_full();
  if (model_.variant == 3) {
    // A zero basis and zero minimum height let this variant shrink below the height of its
    // content, so it takes the space its flex parent has left.
    element.flex_grow(1).flex_shrink(1).flex_basis(gui::px(0)).min_h(gui::px(0)).h_full()
        .font_family(code_font({}).family).bg(palette.surface);
  }
  if (framed) {
    // Focus takes precedence over the filled look, which otherwise hides the border by giving it
    // the background's colour.
    const gui::Rgba border = focused ? palette.focus_ring : model_.filled ? palette.sunken : palette.border;
    element.py(gui::rem(look.padding_y_rem)).px(gui::rem(look.padding_x_rem)).rounded(gui::rem(look.radius_rem))
        .border_1().border_color(border).bg(model_.filled ? palette.sunken : palette.surface);
    // Drawn as a shadow, which takes no space in the layout, so the text does not shift when focus
    // comes and goes.
    if (focused) element.shadow(ui::inner_border(palette.focus_ring, 2));
  }
  element.text_size(gui::rem(look.text_size_rem)).line_height(gui::rem(1.25f)).text_color(palette.text);
  describe_input(element, model_, window, cx);

  element
      .on_mouse_down(gui::MouseButton::Left, cx.listener([](TextInputView& v, const gui::MouseDownEvent& e, gui::Window& w,
                                                            Cx& c) { v.click(e, w, c); }))
      .on_key_down(cx.listener([](TextInputView& v, const gui::KeyDownEvent& e, gui::Window& w, Cx& c) {
        // Only Enter asks whether the caret is inside a fenced block, so other keys skip the scan.
        const bool fence_open = e.keystroke.key == "enter" && v.model_.auto_grow && !v.model_.masked &&
                                in_fenced_block(find_code(v.model_.content()), v.model_.cursor());
        // Remembered before the key is handled, since this is how a move of the cursor or
        // selection is noticed afterwards.
        const std::size_t anchor = v.model_.anchor(), cursor = v.model_.cursor();
        const KeyOutcome outcome = multiline_key(v.model_, e.keystroke, v.current_rows(), fence_open);
        // An unhandled key must leave before stop_propagation, so that others can still act on it.
        if (outcome == KeyOutcome::NotHandled) return;
        w.stop_propagation();
        v.clear_composed_later(c);
        if (v.model_.anchor() != anchor || v.model_.cursor() != cursor) w.notify_a11y_selection_changed(v.focus_);
        c.notify();
        // Past the check above, any outcome but Consumed is a submit, and the flag tells the
        // secondary kind apart. It is sent last, when the model and the notifications are up to
        // date.
        if (outcome != KeyOutcome::Consumed) c.emit(Submitted{outcome == KeyOutcome::SubmittedSecondary});
      }));
  // A one-row field takes no wheel handler, so the wheel goes to whatever surrounds it.
  if (model_.rows >= 2) {
    element.on_scroll_wheel(cx.listener([](TextInputView& v, const gui::ScrollWheelEvent& e, gui::Window& w, Cx& c) {
      const WheelOutcome outcome = scroll_rows(v.model_, e.delta);
      // An ignored wheel event travels on to outer scrollers. One that is used but moves no row is
      // stopped here without a redraw.
      if (outcome == WheelOutcome::Ignored) return;
      w.stop_propagation();
      if (outcome == WheelOutcome::Moved) c.notify();
    }));
  }
  on_deletion<Backspace>(element, cx, backspace);
  on_deletion<Delete>(element, cx, delete_forward);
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
  element.on_action<Copy>(cx.listener([](TextInputView& v, const Copy&, gui::Window&, Cx& c) { v.copy(c); }))
      .on_action<Cut>(cx.listener([](TextInputView& v, const Cut&, gui::Window&, Cx& c) { v.cut(c); }))
      .on_action<Paste>(cx.listener([](TextInputView& v, const Paste&, gui::Window&, Cx& c) { v.paste(c); }));

  element.child(ui::FocusProbe{});
  if (model_.show_placeholder && model_.content().empty()) {
    gui::Div placeholder = gui::div();
    placeholder.absolute().inset(gui::px(0)).truncate().text_color(palette.text_faint)
        .child(std::string(localization::tr(cx, model_.label())));
    // Repeats the element's padding, because an absolutely placed child with zero inset starts at
    // the box's edge and would not line up with the text. Auto-growing inputs have no frame and so
    // no such padding.
    if (!model_.auto_grow) placeholder.py(gui::rem(look.padding_y_rem)).px(gui::rem(look.padding_x_rem));
    // Makes the element the box that the absolute placeholder is placed in.
    element.relative_().child(std::move(placeholder));
  }
  element.child(InputLine(cx.entity()));
  return element.into_any();
}

}  // namespace tovrin_desktop::text_input
