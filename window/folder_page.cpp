/*
 * Builds the Folder page on PhotoPage. It adds an open button and a hidden read-only folder field
 * to the top row, plus file name and file format detail rows, and the model comes from
 * context.folder. The Delete key and the context menu's "Erase Selected" both reach EraseSelected,
 * which asks for confirmation through the context's prompts before erasing.
 */
#include "window/folder_page.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/message_prompts.h"
#include "window/page_context.h"
#include "window/page_widgets.h"

FolderPage::FolderPage(QWidget* parent, const PageContext& context) : PhotoPage(parent, context) {
    auto* open = MakeButton(this, ctl::kOpenFolder, tr("&Open Folder..."));
    auto* folder = new QLineEdit(this);
    folder->setObjectName(ControlName(ctl::kFolderField));
    folder->setReadOnly(true);
    folder->hide();
    TopButtons()->addWidget(open);
    TopButtons()->addWidget(folder);
    AddDetailRow(MakeLabel(this, ctl::kFileNameLabel, tr("Filename :")),
                 MakeLabel(this, ctl::kFileNameValue));
    AddDetailRow(MakeLabel(this, ctl::kFileFormatLabel, tr("File Format :")),
                 MakeLabel(this, ctl::kFileFormatValue));

    model_ = std::make_unique<FolderPageModel>(*this, context.prompts, context.applicationName,
                                               context.dataSource, context.hub, context.folder);
    BindModel();
    QObject::connect(open, &QPushButton::clicked, this, [this] { model_->OpenFolder(); });
    auto* erase = new QAction(this);
    erase->setShortcut(QKeySequence::Delete);
    // With this context, Delete fires only while focus is inside this page, so the key does
    // nothing on the other tabs.
    erase->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(erase, &QAction::triggered, this, &FolderPage::EraseSelected);
    addAction(erase);
}

FolderPage::~FolderPage() { model_->OnDestroy(); }

void FolderPage::EraseSelected() {
    // With nothing selected there is no prompt and no erase.
    if (Controller().CountSelected() == 0) return;
    if (ConfirmErase(Context().prompts)) Controller().EraseSelected();
}

void FolderPage::AddPageCommands(QMenu& menu) {
    // The menu entry applies the same zero-selection rule, so it is greyed out rather than doing
    // nothing.
    menu.addAction(tr("Erase Selected"), QKeySequence::Delete, this, &FolderPage::EraseSelected)
        ->setEnabled(Controller().CountSelected() > 0);
}
