#include "window/photo_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include "window/page_widgets.h"
#include "window/thumbnail_grid.h"

PhotoPage::PhotoPage(QWidget* parent) : QWidget(parent) {
    grid_ = new ThumbnailGrid(this);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(ControlName(ctl::kScrollBar));
    scroll_->setFixedHeight(grid_->height());
    scroll_->setRange(0, 0);
    scroll_->setPageStep(1);

    top_ = new QVBoxLayout;
    getPicture_ = MakeButton(this, ctl::kGetPicture, tr("&Get Picture"));
    selectAll_ = MakeButton(this, ctl::kSelectAll, tr("Select &All"));
    savePicture_ = MakeButton(this, ctl::kSavePicture, tr("&Save Picture..."));
    savePicture_->hide();

    details_ = new QGridLayout;
    auto* numberLabel = MakeLabel(this, ctl::kPictureNumberLabel, tr("Picture No.:"));
    numberValue_ = MakeLabel(this, ctl::kPictureNumberValue);
    auto* sizeLabel = MakeLabel(this, ctl::kPictureSizeLabel, tr("Picture Size :"));
    sizeValue_ = MakeLabel(this, ctl::kPictureSizeValue);
    QWidget* separatorTop = MakeSeparator(this, ctl::kSeparatorTop);
    QWidget* separatorBottom = MakeSeparator(this, ctl::kSeparatorBottom);
    details_->addWidget(separatorTop, 0, 0, 1, 2);
    AddDetailRow(numberLabel, numberValue_);
    AddDetailRow(sizeLabel, sizeValue_);
    details_->setColumnStretch(1, 1);
    detailWidgets_ << separatorTop << separatorBottom;

    auto* side = new QVBoxLayout;
    side->addLayout(top_);
    side->addWidget(getPicture_);
    side->addWidget(selectAll_);
    side->addWidget(savePicture_);
    side->addStretch(1);
    side->addLayout(details_);
    side->addWidget(separatorBottom);

    auto* gridWithBar = new QHBoxLayout;
    gridWithBar->setSpacing(0);
    gridWithBar->addWidget(grid_);
    gridWithBar->addWidget(scroll_);

    auto* page = new QHBoxLayout(this);
    page->addLayout(gridWithBar);
    page->addSpacing(8);
    page->addLayout(side, 1);
    SetDetailsVisible(false);
}

void PhotoPage::AddDetailRow(QLabel* label, QLabel* value) {
    int row = details_->rowCount();
    details_->addWidget(label, row, 0);
    details_->addWidget(value, row, 1);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailWidgets_ << label << value;
    if (label->objectName() == ControlName(ctl::kFileNameLabel)) fileNameValue_ = value;
    if (label->objectName() == ControlName(ctl::kFileFormatLabel)) formatValue_ = value;
    label->setVisible(false);
    value->setVisible(false);
}

void PhotoPage::ScrollBarMessage(int what, int value) {
    switch (what) {
        case 0:
            scroll_->blockSignals(true);
            scroll_->setRange(0, value < 0 ? 0 : value);
            scroll_->blockSignals(false);
            break;
        case 1:
            scroll_->blockSignals(true);
            scroll_->setValue(value);
            scroll_->blockSignals(false);
            break;
        case 2:
            // A scroll bar here has no separate arrows: it works while either way is open.
            scroll_->setEnabled(value != 3);
            break;
        default:
            break;
    }
}

void PhotoPage::ShowDetails(const QString& number, const QString& size, const QString& fileName,
                            const QString& format) {
    numberValue_->setText(number);
    sizeValue_->setText(size);
    if (fileNameValue_) fileNameValue_->setText(fileName);
    if (formatValue_) formatValue_->setText(format);
    SetDetailsVisible(true);
}

void PhotoPage::HideDetails() { SetDetailsVisible(false); }

void PhotoPage::SetDetailsVisible(bool visible) {
    for (QWidget* widget : detailWidgets_) widget->setVisible(visible);
}
