/*
 * Builds the layout that photo pages share, with the thumbnail grid and its scroll bar on the left
 * and a column of buttons and hidden detail rows on the right. It carries out PageControls by
 * finding child widgets by the object name made from each control id. The model drives the page
 * through those calls, and the page hands its button clicks, grid mouse events, scroll actions and
 * queued page messages back to Model() or its Controller(). A derived page must create its model
 * and then call BindModel, because the constructor cannot call the pure virtual Model(). The save
 * and print commands come from the context menu and the keyboard, and printing falls back to a PDF
 * file when no printer is installed.
 */
#include "window/photo_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/page_messages.h"
#include "ui/settings.h"
#include "window/folder_choice.h"
#include "window/page_context.h"
#include "window/page_widgets.h"
#include "window/painter_drawing.h"
#include "window/qt_printer_device.h"
#include "window/save_selected_dialog.h"

PhotoPage::PhotoPage(QWidget* parent, const PageContext& context)
    : QWidget(parent), context_(context) {
    grid_ = new ThumbnailGrid(this);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(ControlName(ctl::kScrollBar));
    // The bar is as tall as the grid, and both are top-aligned, so they line up side by side.
    scroll_->setFixedHeight(grid_->height());
    // The bar starts with an empty range and disabled; the model sets the range and the arrows
    // through SetScrollRange and EnableScrollArrows.
    scroll_->setRange(0, 0);
    // A page step moves two rows.
    scroll_->setPageStep(2);
    scroll_->setEnabled(false);

    top_ = new QVBoxLayout;
    auto* getPicture = MakeButton(this, ctl::kGetPicture, tr("&Get Picture"));
    auto* selectAll = MakeButton(this, ctl::kSelectAll, tr("Select &All"));
    auto* savePicture = MakeButton(this, ctl::kSavePicture, tr("&Save Picture..."));
    // This button and the separators and detail rows below start hidden; the model shows them
    // through ShowControl.
    savePicture->hide();

    details_ = new QGridLayout;
    // Column 1 stretches, so values take the spare width beside their labels.
    details_->setColumnStretch(1, 1);
    QWidget* separatorTop = MakeSeparator(this, ctl::kSeparatorTop);
    QWidget* separatorBottom = MakeSeparator(this, ctl::kSeparatorBottom);
    separatorTop->hide();
    separatorBottom->hide();
    AddDetailRow(MakeLabel(this, ctl::kPictureNumberLabel, tr("Picture No.:")),
                 MakeLabel(this, ctl::kPictureNumberValue));
    AddDetailRow(MakeLabel(this, ctl::kPictureSizeLabel, tr("Picture Size :")),
                 MakeLabel(this, ctl::kPictureSizeValue));

    auto* side = new QVBoxLayout;
    side->addLayout(top_);
    side->addWidget(getPicture);
    side->addWidget(selectAll);
    side->addWidget(savePicture);
    side->addStretch(1);
    side->addWidget(separatorTop);
    side->addLayout(details_);
    side->addWidget(separatorBottom);

    auto* gridWithBar = new QHBoxLayout;
    gridWithBar->setSpacing(0);
    gridWithBar->addWidget(grid_, 0, Qt::AlignTop);
    gridWithBar->addWidget(scroll_, 0, Qt::AlignTop);

    // The side column sits in its own widget with stretch 1, so it takes the width the fixed-size
    // grid leaves.
    auto* sideArea = new QWidget(this);
    sideArea->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(8, 8, 10, 8);
    page->addLayout(gridWithBar);
    page->addSpacing(12);
    page->addWidget(sideArea, 1);

    // Each entry pairs a standard key sequence with the member that runs it; one loop makes an
    // action for each.
    struct Shortcut {
        QKeySequence keys;
        void (PhotoPage::*command)();
    };
    const Shortcut shortcuts[] = {{QKeySequence::Save, &PhotoPage::SaveSelected},
                                  {QKeySequence::Print, &PhotoPage::PrintSelected}};
    for (const Shortcut& s : shortcuts) {
        auto* action = new QAction(this);
        action->setShortcut(s.keys);
        // WidgetWithChildrenShortcut limits the keys to times when focus is inside this page, so
        // several pages in one window don't compete for them.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(action, &QAction::triggered, this, s.command);
        addAction(action);
    }
    auto* selectAllKeys = new QAction(this);
    selectAllKeys->setShortcut(QKeySequence::SelectAll);
    selectAllKeys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Select All is made separately because it calls the model through a lambda rather than a
    // PhotoPage member.
    QObject::connect(selectAllKeys, &QAction::triggered, this, [this] { Model().OnSelectAll(); });
    addAction(selectAllKeys);
}

PhotoPage::~PhotoPage() {
    // If the page goes while the wait cursor is set, its one override level is removed, so the
    // application's cursor does not stay busy.
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

void PhotoPage::BindModel() {
    grid_->SetClient(this);
    // The static_casts rely on these ids having been made with MakeButton in the constructor.
    auto* getPicture = static_cast<QPushButton*>(Control(ctl::kGetPicture));
    auto* selectAll = static_cast<QPushButton*>(Control(ctl::kSelectAll));
    QObject::connect(getPicture, &QPushButton::clicked, this, [this] { Model().OnGetPicture(); });
    QObject::connect(selectAll, &QPushButton::clicked, this, [this] { Model().OnSelectAll(); });
    QObject::connect(scroll_, &QScrollBar::actionTriggered, this,
                     [this](int action) { OnScrollAction(action); });
    // Releasing the slider is the end of a drag; OnScrollAction sends the end for every other
    // action.
    QObject::connect(scroll_, &QScrollBar::sliderReleased, this, [this] { Scroll(kScrollEnded); });
}

void PhotoPage::AddDetailRow(QLabel* label, QLabel* value) {
    // rowCount() is the next free row, so rows stack in the order they are added; both labels
    // start hidden.
    int row = details_->rowCount();
    details_->addWidget(label, row, 0);
    details_->addWidget(value, row, 1);
    label->hide();
    value->hide();
}

QWidget* PhotoPage::Control(int id) const {
    // The search is recursive, so it also finds controls inside sideArea and those added by
    // derived pages. It returns null for an unknown id, and each PageControls method below checks
    // for that.
    return findChild<QWidget*>(ControlName(id), Qt::FindChildrenRecursively);
}

// PageControls ------------------------------------------------------------------------------

void PhotoPage::ShowControl(int id, bool shown) {
    if (QWidget* control = Control(id)) control->setVisible(shown);
}

void PhotoPage::EnableControl(int id, bool enabled) {
    if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

bool PhotoPage::IsControlEnabled(int id) {
    QWidget* control = Control(id);
    return control && control->isEnabled();
}

void PhotoPage::SetControlText(int id, const std::string& text) {
    QWidget* control = Control(id);
    QString qtext = QString::fromStdString(text);
    // The text goes to whichever kind of widget the id names, and other kinds ignore it. A line
    // edit also shows the whole text as a tooltip and puts the cursor at the end, so the end of a
    // long path is visible.
    if (auto* label = qobject_cast<QLabel*>(control)) label->setText(qtext);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(qtext);
        edit->setToolTip(qtext);
        edit->setCursorPosition(static_cast<int>(qtext.size()));
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) button->setText(qtext);
}

void PhotoPage::SetFocus(int id) {
    if (QWidget* control = Control(id)) control->setFocus();
}

bool PhotoPage::FocusInsidePage() {
    QWidget* focus = QApplication::focusWidget();
    // Focus counts only when it is on a descendant of this page; with no focused widget, the
    // answer is false.
    return focus && isAncestorOf(focus);
}

void PhotoPage::ClearList(int id) {
    if (auto* list = qobject_cast<QComboBox*>(Control(id))) list->clear();
}

void PhotoPage::AddListEntry(int id, const std::string& text) {
    if (auto* list = qobject_cast<QComboBox*>(Control(id))) {
        list->addItem(QString::fromStdString(text));
    }
}

void PhotoPage::SelectListEntry(int id, int index) {
    if (auto* list = qobject_cast<QComboBox*>(Control(id))) list->setCurrentIndex(index);
}

std::string PhotoPage::SelectedListEntry(int id) {
    auto* list = qobject_cast<QComboBox*>(Control(id));
    // The result is empty when the id names no combo box or the box has no current entry (index
    // -1).
    return list && list->currentIndex() >= 0 ? list->currentText().toStdString() : std::string();
}

void PhotoPage::SetScrollRange(int maxRow) {
    // Blocking signals keeps a change made by the model from coming back to it as a scroll. A
    // negative maximum becomes 0.
    QSignalBlocker quiet(scroll_);
    scroll_->setRange(0, std::max(0, maxRow));
}

void PhotoPage::SetScrollPosition(int row) {
    QSignalBlocker quiet(scroll_);
    scroll_->setValue(row);
}

void PhotoPage::EnableScrollArrows(int arrows) {
    // The bar has no separate arrows; it works while either way is open.
    scroll_->setEnabled(arrows != kArrowsBothDisabled);
}

void PhotoPage::PostPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Queued, the message reaches the model after the current event has finished, as a posted
    // message would.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { Model().HandleMessage(message, wParam, lParam); },
        Qt::QueuedConnection);
}

void PhotoPage::SetWaitCursor(bool waiting) {
    // Qt's override cursors stack, and the flag keeps setting and restoring paired at one level
    // even when the same state is asked for twice.
    if (waiting == waitCursor_) return;
    waitCursor_ = waiting;
    if (waiting) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void PhotoPage::InvalidateRect(const Rect& rect) {
    // The thumbnail thread asks too; the grid repaints on its own thread.
    // The selection colour lies just outside a cell.
    QRect area = ToQRect(rect).adjusted(-3, -3, 3, 3);
    // The grid pointer is copied so the lambda does not capture `this`. With the grid as context
    // object, Qt drops the call if the grid is gone first.
    ThumbnailGrid* grid = grid_;
    QMetaObject::invokeMethod(grid, [grid, area] { grid->update(area); }, Qt::QueuedConnection);
}

Rect PhotoPage::ControlRect(int id) {
    // Ids from kFirstCell up to kFirstCell + kCells - 1 are grid cells, not widgets; for example,
    // kFirstCell + 2 gives CellRect(2).
    if (id >= ctl::kFirstCell && id < ctl::kFirstCell + ThumbnailGrid::kCells) {
        return FromQRect(ThumbnailGrid::CellRect(id - ctl::kFirstCell));
    }
    QWidget* control = Control(id);
    // An id that matches no widget gives an empty Rect.
    return control ? FromQRect(control->geometry()) : Rect{};
}

bool PhotoPage::ChooseFile(const FileChoiceRequest& request, std::string& path) {
    // A folder is what the page wants of the chosen file; asking for the folder itself also
    // lets the user pick a folder that has no pictures yet.
    QString folder = ChooseFolder(this, QString::fromStdString(request.title),
                                  QString::fromStdString(request.folder));
    if (folder.isEmpty()) return false;
    // The path is the folder text followed directly by the request's default name.
    path = (folder + QString::fromStdString(request.defaultName)).toStdString();
    return true;
}

// The grid ----------------------------------------------------------------------------------

void PhotoPage::PaintGrid(QPainter& painter, const QRect& area) {
    // The controller paints the cells in the damaged area through the screen device; the outlines
    // are drawn on top of that.
    ScreenDevice device(painter, palette());
    Controller().Paint(device, FromQRect(area));
    // A sunken frame alone is hard to see on today's screens: selected cells also get the
    // selection colour around them.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // Cell n shows picture First() + n. Past the last picture the item is null, and that cell is
    // skipped.
    for (int cell = 0; cell < ThumbnailGrid::kCells; ++cell) {
        PhotoItem* item = Controller().GetPictureItem(Controller().First() + cell);
        if (item && item->IsSelected()) {
            painter.drawRect(ThumbnailGrid::CellRect(cell).adjusted(-2, -2, 1, 1));
        }
    }
}

void PhotoPage::GridClick(int flags, int x, int y) { Controller().OnClick(flags, x, y); }

void PhotoPage::GridDoubleClick(int flags, int x, int y) {
    Controller().OnDoubleClick(flags, x, y);
}

void PhotoPage::GridWheel(int rows) {
    // Negative rows scroll up. With rows = -3, the controller gets three line-up steps and then a
    // single end.
    int code = rows < 0 ? kScrollLineUp : kScrollLineDown;
    for (int i = 0; i < std::abs(rows); ++i) {
        // No thumb is being dragged, so the bar's value goes in both position arguments.
        Controller().OnScroll(code, scroll_->value(), scroll_->value());
    }
    Scroll(kScrollEnded);
}

void PhotoPage::GridContextMenu(const QPoint& globalPosition) {
    QMenu menu(this);
    // Commands that cannot run are shown disabled rather than left out.
    bool selected = Controller().CountSelected() > 0;
    menu.addAction(tr("Save Selected..."), QKeySequence::Save, this, &PhotoPage::SaveSelected)
        ->setEnabled(selected);
    menu.addAction(tr("Print Selected..."), QKeySequence::Print, this, &PhotoPage::PrintSelected)
        ->setEnabled(selected);
    menu.addAction(tr("Print Thumbnails..."), this, &PhotoPage::PrintThumbnails)
        ->setEnabled(Controller().PictureCount() > 0);
    AddPageCommands(menu);
    menu.addSeparator();
    // Select All is enabled only while something is still unselected: with 10 pictures and 10
    // selected, it is disabled.
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, this,
                   [this] { Model().OnSelectAll(); })
        ->setEnabled(Controller().PictureCount() > Controller().CountSelected());
    menu.exec(globalPosition);
}

void PhotoPage::OnScrollAction(int action) {
    // Any action not listed, such as moving the slider by dragging, counts as thumb tracking.
    int code = kScrollThumbTrack;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = kScrollLineUp;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = kScrollLineDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = kScrollPageUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = kScrollPageDown;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = kScrollTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = kScrollBottom;
            break;
        default:
            break;
    }
    Scroll(code);
    // A drag ends when the slider is released; every other action ends at once.
    if (code != kScrollThumbTrack) Scroll(kScrollEnded);
}

void PhotoPage::Scroll(int code) {
    // Both the thumb's current position and the bar's value go to the controller.
    Controller().OnScroll(code, scroll_->sliderPosition(), scroll_->value());
}

intptr_t PhotoPage::PageMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return Model().HandleMessage(message, wParam, lParam);
}

// Commands ----------------------------------------------------------------------------------

void PhotoPage::SaveSelected() {
    // The keyboard shortcut can reach this even when the menu item would be disabled, so an empty
    // selection returns before any dialog opens.
    if (Controller().CountSelected() == 0) return;
    SaveChoice choice;
    // The dialog starts in the stored photo folder; cancelling it saves nothing.
    if (!AskSaveChoice(this, QString::fromStdString(ReadPhotoFolder()), choice)) return;
    Controller().SaveSelected(choice.folder.toStdString(), choice.extension.toStdString(),
                              choice.format);
}

void PhotoPage::PrintSelected() {
    if (Controller().CountSelected() > 0) PrintCommand(false);
}

void PhotoPage::PrintThumbnails() {
    if (Controller().PictureCount() > 0) PrintCommand(true);
}

void PhotoPage::PrintCommand(bool thumbnails) {
    // Without a printer set up, the pages go to a PDF file.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        QString path = QFileDialog::getSaveFileName(
            this, thumbnails ? tr("Print Thumbnails to PDF") : tr("Print Selected to PDF"),
            QDir::homePath() + (thumbnails ? "/thumbnails.pdf" : "/photos.pdf"),
            tr("PDF files (*.pdf)"));
        if (!path.isEmpty()) PrintToPdf(path, thumbnails);
        return;
    }
    // HighResolution prints at the printer's resolution rather than the screen's.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) Print(thumbnails, printer);
}

int PhotoPage::PrintToPdf(const QString& path, bool thumbnails) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return Print(thumbnails, printer);
}

int PhotoPage::Print(bool thumbnails, QPrinter& printer) {
    QtPrinterDevice device(printer);
    // When the device is not ready the result is 3; otherwise it is the controller's result.
    if (!device.Ready()) return 3;
    return thumbnails ? Controller().PrintThumbnails(device) : Controller().PrintSelected(device);
}
