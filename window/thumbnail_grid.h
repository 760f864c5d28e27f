#pragma once
// The 5 x 4 grid of picture cells as one widget. It knows where its cells are; what a cell shows
// and what a click means is asked of its client (the page's controller).
#include <QRect>
#include <QWidget>

class QPainter;

class GridClient {
public:
    virtual ~GridClient() = default;
    virtual void PaintGrid(QPainter& painter, const QRect& area) = 0;
    // Flags carry Shift = 4 and Ctrl = 8.
    virtual void GridClick(int flags, int x, int y) = 0;
    virtual void GridDoubleClick(int flags, int x, int y) = 0;
    // Rows to scroll, negative towards the top.
    virtual void GridWheel(int rows) = 0;
    virtual void GridContextMenu(const QPoint& globalPosition) = 0;
};

class ThumbnailGrid : public QWidget {
public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 4;
    static constexpr int kCells = kColumns * kRows;
    static constexpr int kCellSize = 64;
    static constexpr int kGap = 4;

    explicit ThumbnailGrid(QWidget* parent);
    void SetClient(GridClient* client) { client_ = client; }
    // Cell k is row k / 5, column k mod 5, in the grid's own coordinates.
    static QRect CellRect(int cell);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    GridClient* client_ = nullptr;
    int wheelRemainder_ = 0;
};

// The click flags for the keyboard modifiers held.
int ClickFlags(Qt::KeyboardModifiers modifiers);
