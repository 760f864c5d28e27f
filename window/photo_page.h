#pragma once
// What the Camera and Folder pages share: the thumbnail grid with its scroll bar, "&Get Picture",
// "Select &All", the hidden "&Save Picture..." and the single-picture details. The page is the
// widgets of its page model: it finds its controls by id, hands its events to the model and the
// model's controller, and adds the commands of its context menu.
#include <QWidget>

#include "ui/page_controls.h"
#include "ui/photo_page_model.h"
#include "window/kt40_frame_wnd.h"
#include "window/thumbnail_grid.h"

class QGridLayout;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QScrollBar;
class QVBoxLayout;
struct PageContext;

class PhotoPage : public QWidget,
                  public PageControls,
                  public GridClient,
                  public PageMessageTarget {
public:
    PhotoPage(QWidget* parent, const PageContext& context);
    ~PhotoPage() override;

    ThumbnailGrid* Grid() const { return grid_; }
    QScrollBar* ScrollBar() const { return scroll_; }
    virtual PhotoPageModel& Model() = 0;
    GridPageController& Controller() { return Model().Controller(); }

    // The context menu's commands, also on the keyboard.
    void SaveSelected();
    void PrintSelected();
    void PrintThumbnails();
    // Prints to a PDF file without asking; for scripts and tests.
    int PrintToPdf(const QString& path, bool thumbnails);

    // PageControls.
    void ShowControl(int id, bool shown) override;
    void EnableControl(int id, bool enabled) override;
    bool IsControlEnabled(int id) override;
    void SetControlText(int id, const std::string& text) override;
    void SetFocus(int id) override;
    bool FocusInsidePage() override;
    void ClearList(int id) override;
    void AddListEntry(int id, const std::string& text) override;
    void SelectListEntry(int id, int index) override;
    std::string SelectedListEntry(int id) override;
    void SetScrollRange(int maxRow) override;
    void SetScrollPosition(int row) override;
    void EnableScrollArrows(int arrows) override;
    void PostPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void SetWaitCursor(bool waiting) override;
    void InvalidateRect(const Rect& rect) override;
    Rect ControlRect(int id) override;
    bool ChooseFile(const FileChoiceRequest& request, std::string& path) override;

    // GridClient.
    void PaintGrid(QPainter& painter, const QRect& area) override;
    void GridClick(int flags, int x, int y) override;
    void GridDoubleClick(int flags, int x, int y) override;
    void GridWheel(int rows) override;
    void GridContextMenu(const QPoint& globalPosition) override;

    // PageMessageTarget.
    intptr_t PageMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

protected:
    // Connects the shared buttons and the grid to the model; called once the model exists.
    void BindModel();
    // Where a page puts the buttons above "&Get Picture".
    QVBoxLayout* TopButtons() const { return top_; }
    // A detail row (label and value) below the picture size.
    void AddDetailRow(QLabel* label, QLabel* value);
    // Adds the page's own commands to the context menu.
    virtual void AddPageCommands(QMenu&) {}
    const PageContext& Context() const { return context_; }

private:
    QWidget* Control(int id) const;
    void OnScrollAction(int action);
    void Scroll(int code);
    void PrintCommand(bool thumbnails);
    int Print(bool thumbnails, QPrinter& printer);

    const PageContext& context_;
    ThumbnailGrid* grid_;
    QScrollBar* scroll_;
    QVBoxLayout* top_;
    QGridLayout* details_;
    bool waitCursor_ = false;
};
