// The grid of tiles that shows the picture list: white tile, thumbnail (or placeholder, or the
// broken picture), file name, and a band of four buttons that light up on the hovered tile.
// It keeps the selection as a file manager does (click, Ctrl, Shift, arrows) and starts drags
// of the selected tiles; otherwise it only draws and reports, and the list widget acts.
#pragma once

#include <QAbstractScrollArea>
#include <QSet>
#include <optional>
#include <vector>

#include "TileArt.h"

class PictureListModel;

class PictureTileView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // A tile's cell; the drawing area is the cell shrunk by 2 pixels left and right and 3 at the
  // top and bottom.
  static constexpr int kCellWidth = 122;
  static constexpr int kCellHeight = 146;
  static constexpr int kMargin = 6;

  explicit PictureTileView(PictureListModel& model, QWidget* parent = nullptr);

  // Tile geometry in viewport coordinates (also used by tests to aim the mouse).
  QRect TileRect(int index) const;
  QRect ButtonRect(int index, TileButton button) const;
  // Index under the viewport point, or -1.
  int IndexAt(const QPoint& point) const;
  // The range of tiles shown now (first > last when none).
  std::pair<int, int> VisibleRange() const;
  void ScrollToIndex(int index);
  // The tooltip at a viewport point: a button's name over a button, the file's path elsewhere
  // on a tile, empty off the tiles.
  QString ToolTipAt(const QPoint& point) const;

  // A button's 18 x 18 rectangle inside a tile's drawing area: (13, 100, 31, 118) for the
  // first, 26 pixels apart.
  static QRect ButtonArea(TileButton button);

  // The selection, by rows in list order; the current tile (keyboard focus), or -1.
  std::vector<int> SelectedRows() const;
  bool IsSelected(int index) const;
  int CurrentIndex() const;
  // Selects just this tile and makes it current (-1 clears the selection).
  void SelectOnly(int index);
  // Where tiles dropped at this viewport point go: before the tile under it (after it in its
  // right half), Count() past the last tile.
  int DropRowAt(const QPoint& point) const;
  // The insertion mark while a drag hovers (-1: none).
  void SetDropMark(int row);

 signals:
  void buttonClicked(int index, TileButton button);
  void tileDoubleClicked(int index);
  // Enter on the current tile.
  void editRequested(int index);
  // The Delete key.
  void removeSelectedRequested();
  // A right click on a tile (already selected by then); globalPos is where the menu goes.
  void contextMenuRequested(int index, const QPoint& globalPos);
  // Whenever what is shown may have changed (scroll, resize, list change).
  void visibleRangeChanged(int first, int last);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  int columns() const;
  void relayout(bool repaint);
  void setHover(int index, std::optional<TileButton> button);
  std::optional<TileButton> buttonAt(int index, const QPoint& point) const;
  void drawTile(QPainter& painter, int index, const QRect& area) const;
  void updateTile(int index);
  quint64 idAt(int index) const;
  int rowOf(quint64 id) const;
  // The click, Ctrl-click and Shift-click rules; the keyboard uses the same.
  void selectWith(int index, Qt::KeyboardModifiers modifiers);
  void selectRange(int from, int to, bool add);
  void setCurrent(int index);
  void startDrag();
  void forgetGone();

  PictureListModel& model_;
  QSet<quint64> selected_;  // entry ids: they survive moves and removals of other entries
  quint64 currentId_ = 0;
  quint64 anchorId_ = 0;
  int dropMark_ = -1;
  // A press on a selected tile keeps the selection for a drag; the release selects just it.
  int selectOnRelease_ = -1;
  QPoint dragFrom_;
  int dragIndex_ = -1;
  int hoverIndex_ = -1;
  std::optional<TileButton> hoverButton_;
  int pressIndex_ = -1;
  std::optional<TileButton> pressButton_;
};
