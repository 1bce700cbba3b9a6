/*
 * Draws the picture list as a grid of fixed-size tiles in a scroll area and turns mouse and
 * keyboard input into selection changes, drags and signals. Geometry is computed, never stored: a
 * tile's place comes from its index and the column count, which follows the viewport width.
 * Selection, the current tile and the range anchor are kept as entry ids, so they outlast
 * reordering, and forgetGone prunes ids the model no longer has. Model signals reset the press and
 * hover state and call relayout, which sets the scroll range and emits visibleRangeChanged, as
 * scrolling does too. Tile actions are only emitted, and the list widget carries them out.
 */
#include "PictureTileView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "PictureListModel.h"

namespace {

// The drawing area sits this far inside each cell. ButtonRect adds the same inset, so button hit
// tests match where drawTile paints.
constexpr int kInsetX = 2;
constexpr int kInsetY = 3;
constexpr int kNameHeight = 15;
constexpr int kAboveName = 24;  // the thumbnail frame ends this far above the area's bottom
const QColor kFrameColor(0xdd, 0xe2, 0xcd);
const QColor kBand(TileArt::kBandColor);
const QColor kBackground(0xec, 0xef, 0xf3);
const QColor kTileBorder(0xd3, 0xd9, 0xe1);
const QColor kTileBorderHover(0x8c, 0xb4, 0xe6);
const QColor kNameColor(0x33, 0x33, 0x33);
const QColor kSelectedFill(0xcc, 0xe1, 0xfa);
const QColor kSelectedBorder(0x3d, 0x8e, 0xe6);
const QColor kDropMark(0x1f, 0x6f, 0xd0);

// Indexed by the TileButton value, with one tip per button.
constexpr const char* kButtonTips[kTileButtonCount] = {
    QT_TRANSLATE_NOOP("PictureTileView", "左旋转图片"), QT_TRANSLATE_NOOP("PictureTileView", "右旋转图片"),
    QT_TRANSLATE_NOOP("PictureTileView", "编辑图片"),
    QT_TRANSLATE_NOOP("PictureTileView", "从列表中移除图片")};
constexpr const char* kEmptyText =
    QT_TRANSLATE_NOOP("PictureTileView", "可以将图片文件拽进来，加入处理列表。");

}  // namespace

PictureTileView::PictureTileView(PictureListModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
  setObjectName(QStringLiteral("PictureTileView"));
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);
  // Appending past the tiles shown changes only the scroll range.
  connect(&model_, &PictureListModel::appended, this, [this](int first, int) {
    const auto [shownFirst, shownLast] = VisibleRange();
    relayout(first <= shownLast || shownLast < shownFirst);
  });
  connect(&model_, &PictureListModel::removed, this, [this](int first) {
    // Stored indices may now point at other tiles, so the press, hover and drag state is dropped.
    hoverIndex_ = -1, hoverButton_.reset(), pressIndex_ = -1, selectOnRelease_ = -1, dragIndex_ = -1;
    // The focus stays where the removed tiles were, as in a file manager.
    const bool currentGone = currentId_ && !model_.Find(currentId_);
    forgetGone();
    // Example: removing rows 5..7 of 10 leaves 7 entries, and the former row 8, now row 5, becomes
    // current. Removing the tail clamps to Count()-1.
    if (currentGone && model_.Count() > 0) currentId_ = anchorId_ = idAt(std::min(first, model_.Count() - 1));
    relayout(true);
  });
  connect(&model_, &PictureListModel::moved, this, [this] {
    hoverIndex_ = -1, hoverButton_.reset(), pressIndex_ = -1, selectOnRelease_ = -1, dragIndex_ = -1;
    relayout(true);
  });
  connect(&model_, &PictureListModel::cleared, this, [this] {
    hoverIndex_ = -1, hoverButton_.reset(), pressIndex_ = -1, selectOnRelease_ = -1, dragIndex_ = -1;
    selected_.clear();
    currentId_ = anchorId_ = 0;
    relayout(true);
  });
  connect(&model_, &PictureListModel::entryChanged, this, [this](int index) { updateTile(index); });
}

QRect PictureTileView::ButtonArea(TileButton button) { return QRect(TileArt::ButtonOrigin(button), QSize(18, 18)); }

int PictureTileView::columns() const {
  // At least one column, even when the viewport is narrower than a cell.
  return std::max(1, (viewport()->width() - 2 * kMargin) / kCellWidth);
}

QRect PictureTileView::TileRect(int index) const {
  const int cols = columns();
  const int x = kMargin + (index % cols) * kCellWidth;
  // Subtracting the scroll value gives viewport coordinates, so rows scrolled above have a
  // negative top.
  const int y = kMargin + (index / cols) * kCellHeight - verticalScrollBar()->value();
  return QRect(x, y, kCellWidth, kCellHeight);
}

QRect PictureTileView::ButtonRect(int index, TileButton button) const {
  const QRect tile = TileRect(index);
  const QRect area = ButtonArea(button);
  return QRect(tile.left() + kInsetX + area.left(), tile.top() + kInsetY + area.top(), 18, 18);
}

int PictureTileView::IndexAt(const QPoint& point) const {
  const int x = point.x() - kMargin;
  // The inverse of TileRect: the scroll value is added back to reach content coordinates.
  const int y = point.y() - kMargin + verticalScrollBar()->value();
  if (x < 0 || y < 0) return -1;
  const int col = x / kCellWidth;
  // Points right of the last column hit no tile.
  if (col >= columns()) return -1;
  // Computed in 64 bits. Empty cells after the last tile of the final row give -1.
  const qint64 index = qint64(y / kCellHeight) * columns() + col;
  return index < model_.Count() ? int(index) : -1;
}

// Whole grid rows: the row holding the top edge through the row holding the bottom edge, clamped
// to n-1. An empty list gives {0, -1}, which loops skip.
std::pair<int, int> PictureTileView::VisibleRange() const {
  const int n = model_.Count();
  if (n == 0) return {0, -1};
  const int cols = columns();
  const int top = std::max(0, verticalScrollBar()->value() - kMargin);
  const int bottom = top + viewport()->height();
  const int first = std::min(n - 1, (top / kCellHeight) * cols);
  // The extra +1 row covers a partly shown row at the bottom edge.
  const int last = std::min(n - 1, (bottom / kCellHeight + 1) * cols - 1);
  return {first, last};
}

void PictureTileView::ScrollToIndex(int index) {
  if (index < 0 || index >= model_.Count()) return;
  // Scrolls so the tile's row starts at the top of the viewport.
  verticalScrollBar()->setValue((index / columns()) * kCellHeight);
}

quint64 PictureTileView::idAt(int index) const {
  return index >= 0 && index < model_.Count() ? model_.At(index).id : 0;
}

int PictureTileView::rowOf(quint64 id) const {
  // Id 0 means no entry, so it is never looked up.
  const ListEntry* entry = id ? model_.Find(id) : nullptr;
  return entry ? entry->item.index : -1;
}

std::vector<int> PictureTileView::SelectedRows() const {
  std::vector<int> rows;
  rows.reserve(size_t(selected_.size()));
  for (quint64 id : selected_)
    if (const int row = rowOf(id); row >= 0) rows.push_back(row);
  // Sorted ascending whatever order the ids were selected in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool PictureTileView::IsSelected(int index) const { return selected_.contains(idAt(index)); }

int PictureTileView::CurrentIndex() const { return rowOf(currentId_); }

void PictureTileView::forgetGone() {
  for (auto it = selected_.begin(); it != selected_.end();)
    it = model_.Find(*it) ? std::next(it) : selected_.erase(it);
  if (currentId_ && !model_.Find(currentId_)) currentId_ = 0;
  if (anchorId_ && !model_.Find(anchorId_)) anchorId_ = 0;
}

void PictureTileView::SelectOnly(int index) {
  selected_.clear();
  // idAt gives 0 for -1, so SelectOnly(-1) just empties the selection and clears the current tile.
  if (const quint64 id = idAt(index)) {
    selected_.insert(id);
    anchorId_ = id;
  }
  setCurrent(index);
  viewport()->update();
}

void PictureTileView::setCurrent(int index) {
  currentId_ = idAt(index);
  // With no tile, the current id is cleared and nothing scrolls.
  if (index < 0) return;
  // Brought into view when the keyboard or a click moves it off the screen.
  const QRect tile = TileRect(index);
  QScrollBar* bar = verticalScrollBar();
  // Scrolls just far enough to bring the tile's edge in, plus the margin.
  if (tile.top() < 0)
    bar->setValue(bar->value() + tile.top() - kMargin);
  else if (tile.bottom() > viewport()->height())
    bar->setValue(bar->value() + tile.bottom() - viewport()->height() + kMargin);
}

void PictureTileView::selectRange(int from, int to, bool add) {
  if (!add) selected_.clear();
  if (from > to) std::swap(from, to);
  // A negative from starts at 0, and rows past the model's end are not added.
  for (int i = std::max(0, from); i <= to && i < model_.Count(); ++i) selected_.insert(model_.At(i).id);
}

void PictureTileView::selectWith(int index, Qt::KeyboardModifiers modifiers) {
  if (index < 0) return;
  if (modifiers & Qt::ShiftModifier) {
    const int anchor = rowOf(anchorId_);
    // Shift+Ctrl adds the range, while Shift alone replaces the selection. Without a live anchor
    // the range is just the index, which then becomes the anchor.
    selectRange(anchor >= 0 ? anchor : index, index, modifiers & Qt::ControlModifier);
    if (anchor < 0) anchorId_ = idAt(index);
  } else if (modifiers & Qt::ControlModifier) {
    const quint64 id = idAt(index);
    // Ctrl toggles the tile: remove returns false when it was not selected, and then it is added.
    if (!selected_.remove(id)) selected_.insert(id);
    anchorId_ = id;
  } else {
    selected_.clear();
    selected_.insert(idAt(index));
    anchorId_ = idAt(index);
  }
  setCurrent(index);
  viewport()->update();
}

int PictureTileView::DropRowAt(const QPoint& point) const {
  const int n = model_.Count();
  if (n == 0) return 0;
  const int cols = columns();
  const int x = point.x() - kMargin;
  const int y = point.y() - kMargin + verticalScrollBar()->value();
  if (y < 0) return 0;
  const qint64 row = y / kCellHeight;
  // Rounds to the nearest cell boundary, so a point 1.6 cells in gives column 2, dropping after
  // the second tile. A point right of the grid gives cols, the end of the row.
  const int col = std::clamp(x < 0 ? 0 : (x + kCellWidth / 2) / kCellWidth, 0, cols);
  // A point below the last tile gives n, which means append at the end.
  return int(std::clamp<qint64>(row * cols + col, 0, n));
}

void PictureTileView::SetDropMark(int row) {
  // An unchanged mark causes no repaint during drag moves.
  if (row == dropMark_) return;
  dropMark_ = row;
  viewport()->update();
}

void PictureTileView::relayout(bool repaint) {
  // Rounds up: 10 entries in 4 columns make 3 rows.
  const int rows = (model_.Count() + columns() - 1) / columns();
  const int content = 2 * kMargin + rows * kCellHeight;
  QScrollBar* bar = verticalScrollBar();
  // The range is 0 when all rows fit in the viewport.
  bar->setRange(0, std::max(0, content - viewport()->height()));
  bar->setPageStep(viewport()->height());
  // An arrow or wheel step scrolls a quarter of a tile.
  bar->setSingleStep(kCellHeight / 4);
  if (repaint) viewport()->update();
  const auto [first, last] = VisibleRange();
  emit visibleRangeChanged(first, last);
}

void PictureTileView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout(true);
}

// The deltas are ignored, because TileRect reads the scroll value directly, so a full repaint is
// enough.
void PictureTileView::scrollContentsBy(int, int) {
  viewport()->update();
  const auto [first, last] = VisibleRange();
  emit visibleRangeChanged(first, last);
}

void PictureTileView::updateTile(int index) {
  const QRect r = TileRect(index);
  // Tiles off the viewport are not repainted.
  if (r.intersects(viewport()->rect())) viewport()->update(r);
}

void PictureTileView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), kBackground);
  const int n = model_.Count();
  // An empty list shows only the centred hint text.
  if (n == 0) {
    p.setPen(QColor(0x80, 0x86, 0x8f));
    p.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
               QCoreApplication::translate("PictureTileView", kEmptyText));
    return;
  }
  const auto [first, last] = VisibleRange();
  for (int i = first; i <= last; ++i) {
    const QRect cell = TileRect(i);
    // Skips tiles outside the damaged region.
    if (!cell.intersects(event->rect())) continue;
    const QRect area = cell.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    const bool selected = selected_.contains(model_.At(i).id);
    if (selected) p.fillRect(cell, kSelectedFill);
    p.setPen(selected ? QPen(kSelectedBorder, 2) : QPen(i == hoverIndex_ ? kTileBorderHover : kTileBorder));
    p.setBrush(Qt::NoBrush);
    // The border is drawn one pixel outside the drawing area.
    p.drawRect(area.adjusted(-1, -1, 0, 0));
    p.save();
    // drawTile works in area coordinates and is clipped to the area.
    p.translate(area.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), area.size()));
    drawTile(p, i, QRect(QPoint(0, 0), area.size()));
    p.restore();
    // The dotted focus rectangle is drawn only while the view has focus.
    if (hasFocus() && model_.At(i).id == currentId_) {
      p.setPen(QPen(kSelectedBorder, 1, Qt::DotLine));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
  // -1 means no mark, and n means after the last tile.
  if (dropMark_ >= 0 && dropMark_ <= n) {
    // A bar at the left edge of the tile the drop goes before (right edge after the last).
    const bool pastLast = dropMark_ == n;
    const QRect tile = TileRect(pastLast ? n - 1 : dropMark_);
    const int x = pastLast ? tile.right() : tile.left();
    p.fillRect(QRect(x - 1, tile.top() + kInsetY, 3, tile.height() - 2 * kInsetY), kDropMark);
  }
}

// Draws one tile into its drawing area (origin at the area's top left).
void PictureTileView::drawTile(QPainter& p, int index, const QRect& area) const {
  const ListEntry& entry = model_.At(index);
  const TileArt& art = TileArt::Get(devicePixelRatioF());
  const bool hovered = index == hoverIndex_;
  p.fillRect(area, Qt::white);

  QFont nameFont = font();
  nameFont.setBold(hovered);
  p.setFont(nameFont);
  p.setPen(kNameColor);
  const QRect nameRect(3, area.height() - kNameHeight, area.width() - 6, kNameHeight);
  // filePath is preferred, and path is used when it is empty.
  const QString name = entry.item.filePath.isEmpty() ? entry.item.path : entry.item.filePath;
  // Takes the text after the last '/'. A name without '/' is kept whole, since lastIndexOf gives
  // -1.
  const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  p.drawText(nameRect, Qt::AlignCenter, p.fontMetrics().elidedText(fileName, Qt::ElideRight, nameRect.width()));

  // A made thumbnail, the broken art after a failure, and otherwise the placeholder.
  const QImage& picture = entry.state == kThumbMade    ? entry.thumbnail
                          : entry.state == kThumbFailed ? art.broken
                                                        : art.placeholder;
  // Thumbnails made for a dense screen carry its pixel ratio and paint at their logical size.
  const QSize shown = picture.deviceIndependentSize().toSize();
  // Centred 12 pixels above the middle of the area, leaving room for the name line.
  const QPoint centre(area.width() / 2, area.height() / 2 - 12);
  p.drawImage(centre - QPoint(shown.width() / 2, shown.height() / 2), picture);
  if (entry.state == kThumbMade) {
    p.setPen(kFrameColor);
    p.setBrush(Qt::NoBrush);
    // The frame is drawn only around made thumbnails and ends kAboveName pixels above the area's
    // bottom.
    p.drawRect(QRect(QPoint(0, 0), QPoint(area.width() - 1, area.height() - kAboveName)));
  }

  if (!hovered) {
    // Every tile but the hovered one: the band with its buttons faded, drawn in one go.
    p.drawImage(TileArt::kBandOrigin, art.fadedBand);
    return;
  }
  // The hovered tile gets the band filled plainly, then each button drawn on it. The button under
  // the cursor shifts one pixel down and right.
  p.fillRect(QRect(TileArt::kBandOrigin, art.fadedBand.deviceIndependentSize().toSize()), kBand);
  for (int b = 0; b < kTileButtonCount; ++b) {
    const auto button = TileButton(b);
    QPoint at = ButtonArea(button).topLeft();
    if (hoverButton_ == button) at += QPoint(1, 1);
    p.drawImage(at, art.buttons[b]);
  }
}

std::optional<TileButton> PictureTileView::buttonAt(int index, const QPoint& point) const {
  // No button is found without a tile.
  if (index < 0) return std::nullopt;
  for (int b = 0; b < kTileButtonCount; ++b)
    if (ButtonRect(index, TileButton(b)).contains(point)) return TileButton(b);
  return std::nullopt;
}

void PictureTileView::setHover(int index, std::optional<TileButton> button) {
  // An unchanged hover causes no repaint or cursor change.
  if (index == hoverIndex_ && button == hoverButton_) return;
  const int old = hoverIndex_;
  hoverIndex_ = index;
  hoverButton_ = button;
  viewport()->setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The old index may be past the end after a removal, so it is checked before repainting.
  if (old >= 0 && old < model_.Count()) updateTile(old);
  if (index >= 0) updateTile(index);
}

void PictureTileView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A drag starts only after a press on a selected tile and a move of at least the platform's drag
  // distance.
  if (dragIndex_ >= 0 && (event->buttons() & Qt::LeftButton) &&
      (pos - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
    startDrag();
    return;
  }
  const int index = IndexAt(pos);
  setHover(index, buttonAt(index, pos));
}

void PictureTileView::leaveEvent(QEvent* event) {
  setHover(-1, std::nullopt);
  QAbstractScrollArea::leaveEvent(event);
}

void PictureTileView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int index = IndexAt(pos);
  // Only left presses are remembered for button clicks.
  pressIndex_ = event->button() == Qt::LeftButton ? index : -1;
  pressButton_ = buttonAt(pressIndex_, pos);
  selectOnRelease_ = -1;
  dragIndex_ = -1;
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  if (event->button() == Qt::RightButton) {
    // A right click outside the selection acts on that tile alone.
    if (index >= 0 && !IsSelected(index)) SelectOnly(index);
    return;
  }
  // A press on a button changes no selection, and the click is decided on release.
  if (event->button() != Qt::LeftButton || pressButton_) return;
  if (index < 0) {
    // A plain click on empty space clears the selection.
    if (!mods) SelectOnly(-1);
    return;
  }
  if (!mods && IsSelected(index)) {
    // A plain press on an already selected tile waits until release to narrow the selection, so a
    // multi-selection can still be dragged.
    selectOnRelease_ = index;
    setCurrent(index);
  } else {
    selectWith(index, mods);
  }
  // Dragging can only begin from a selected tile.
  if (IsSelected(index)) {
    dragIndex_ = index;
    dragFrom_ = pos;
  }
}

void PictureTileView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton && selectOnRelease_ >= 0) SelectOnly(selectOnRelease_);
  selectOnRelease_ = -1;
  dragIndex_ = -1;
  const int index = IndexAt(pos);
  const auto button = buttonAt(index, pos);
  // A button click needs the press and release on the same button of the same tile.
  const bool click = event->button() == Qt::LeftButton && index >= 0 && index == pressIndex_ && button &&
                     button == pressButton_;
  pressIndex_ = -1;
  pressButton_.reset();
  if (click) emit buttonClicked(index, *button);
}

void PictureTileView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int index = IndexAt(pos);
  // A double click on a button does not count as a tile double click.
  if (event->button() == Qt::LeftButton && index >= 0 && !buttonAt(index, pos)) emit tileDoubleClicked(index);
}

void PictureTileView::startDrag() {
  const int index = dragIndex_;
  // exec blocks until the drag ends, so the press state is cleared before it.
  dragIndex_ = -1;
  selectOnRelease_ = -1;
  pressIndex_ = -1;
  pressButton_.reset();
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() || index < 0) return;
  auto* drag = new QDrag(this);  // Qt deletes it when the drag ends
  // The drag takes ownership of the mime data.
  drag->setMimeData(model_.MimeData(rows).release());
  const QImage& thumb = model_.At(index).thumbnail;
  // Tiles without a made thumbnail are dragged without a pixmap.
  if (!thumb.isNull()) {
    QPixmap pixmap = QPixmap::fromImage(thumb);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(int(pixmap.deviceIndependentSize().width() / 2),
                            int(pixmap.deviceIndependentSize().height() / 2)));
  }
  // The list widget takes the drop and moves the entries; nothing is removed here.
  drag->exec(Qt::MoveAction);
  // The drop may land elsewhere or be cancelled, so the mark is cleared here too.
  SetDropMark(-1);
}

void PictureTileView::contextMenuEvent(QContextMenuEvent* event) {
  // The menu key opens the menu on the current tile, the mouse on the tile under it.
  const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
  const int index = byKey ? CurrentIndex() : IndexAt(event->pos());
  if (index < 0) return;
  if (!IsSelected(index)) SelectOnly(index);
  setCurrent(index);
  // A keyboard menu opens at the tile's centre, a mouse menu at the cursor.
  const QPoint at = byKey ? viewport()->mapToGlobal(TileRect(index).center()) : event->globalPos();
  emit contextMenuRequested(index, at);
}

void PictureTileView::keyPressEvent(QKeyEvent* event) {
  const int n = model_.Count();
  const int current = CurrentIndex();
  const int cols = columns();
  int target;
  switch (event->key()) {
    case Qt::Key_Left: target = current - 1; break;
    case Qt::Key_Right: target = current + 1; break;
    case Qt::Key_Up: target = current - cols; break;
    // Down with no current tile starts at 0. Left and Up from -1 are clamped to 0 below.
    case Qt::Key_Down: target = current < 0 ? 0 : current + cols; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = n - 1; break;
    case Qt::Key_Delete:
      if (!selected_.isEmpty()) emit removeSelectedRequested();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current >= 0) emit editRequested(current);
      return;
    case Qt::Key_A:
      // Only exactly Ctrl selects all. Ctrl+Shift+A and plain A go to the default handling.
      if (event->modifiers() == Qt::ControlModifier) {
        selectRange(0, n - 1, false);
        viewport()->update();
        return;
      }
      [[fallthrough]];
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  // Movement keys do nothing in an empty list.
  if (n == 0) return;
  // Arrows move the selection; with Shift they extend it from the anchor.
  selectWith(std::clamp(target, 0, n - 1), event->modifiers() & Qt::ShiftModifier);
}

QString PictureTileView::ToolTipAt(const QPoint& point) const {
  const int index = IndexAt(point);
  if (index < 0) return {};
  if (const auto button = buttonAt(index, point))
    return QCoreApplication::translate("PictureTileView", kButtonTips[int(*button)]);
  const PictureItem& item = model_.At(index).item;
  // The same path choice as the tile's name, shown in full.
  return item.filePath.isEmpty() ? item.path : item.filePath;
}

bool PictureTileView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = IndexAt(help->pos());
    // Outside any tile the tip is hidden and the event is consumed.
    if (index < 0) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    const auto button = buttonAt(index, help->pos());
    const QString text = ToolTipAt(help->pos());
    // Shown again only when the text changes (paths compared without case).
    if (QToolTip::isVisible() && QToolTip::text().compare(text, Qt::CaseInsensitive) == 0) return true;
    // The tip is tied to the button's or tile's rectangle, so leaving that rectangle hides it.
    const QRect region = button ? ButtonRect(index, *button) : TileRect(index);
    QToolTip::showText(help->globalPos(), text, viewport(), region);
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}
