#include "window/folder_page.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "window/page_widgets.h"

FolderPage::FolderPage(QWidget* parent) : PhotoPage(parent) {
    open_ = MakeButton(this, ctl::kOpenFolder, tr("&Open Folder..."));
    folder_ = new QLineEdit(this);
    folder_->setObjectName(ControlName(ctl::kFolderField));
    folder_->setReadOnly(true);
    folder_->hide();
    TopButtons()->addWidget(open_);
    TopButtons()->addWidget(folder_);
    AddDetailRow(MakeLabel(this, ctl::kFileNameLabel, tr("Filename :")),
                 MakeLabel(this, ctl::kFileNameValue));
    AddDetailRow(MakeLabel(this, ctl::kFileFormatLabel, tr("File Format :")),
                 MakeLabel(this, ctl::kFileFormatValue));
}

void FolderPage::ShowFolder(const QString& folder) {
    folder_->setText(folder);
    folder_->setCursorPosition(folder.size());
    folder_->setToolTip(folder);
    folder_->setVisible(!folder.isEmpty());
}
