#pragma once
// The Folder page: "&Open Folder...", the folder shown, and file name and format among the
// details.
#include "window/photo_page.h"

class QLineEdit;

class FolderPage : public PhotoPage {
public:
    explicit FolderPage(QWidget* parent);

    QPushButton* OpenButton() const { return open_; }
    QLineEdit* FolderField() const { return folder_; }
    // Shows the folder, or hides the field when `folder` is empty.
    void ShowFolder(const QString& folder);

private:
    QPushButton* open_;
    QLineEdit* folder_;
};
