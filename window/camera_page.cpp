/*
 * Builds the Camera page on top of PhotoPage. It puts an open button, a close button and a folder
 * combo box in the top row, creates the page model from the shared context, and forwards each
 * control's signal to one model call. Each control carries its control id as its object name. The
 * close button and the folder list start hidden.
 */
#include "window/camera_page.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "window/page_context.h"
#include "window/page_widgets.h"

CameraPage::CameraPage(QWidget* parent, const PageContext& context) : PhotoPage(parent, context) {
    auto* open = MakeButton(this, ctl::kOpenCamera, tr("&Open Camera"));
    auto* close = MakeButton(this, ctl::kCloseCamera, tr("&Close Camera"));
    auto* folders = new QComboBox(this);
    folders->setObjectName(ControlName(ctl::kCameraFolders));
    TopButtons()->addWidget(open);
    TopButtons()->addWidget(close);
    TopButtons()->addWidget(folders);
    // Only "Open Camera" is visible when the page is first built.
    close->hide();
    folders->hide();

    // The model is built only after the controls exist, and it receives the page itself. BindModel
    // follows so that it runs with model_ already set.
    model_ = std::make_unique<CameraPageModel>(*this, context.prompts, context.applicationName,
                                               context.dataSource, context.hub, context.camera);
    BindModel();
    QObject::connect(open, &QPushButton::clicked, this, [this] { model_->OpenCamera(); });
    QObject::connect(close, &QPushButton::clicked, this, [this] { model_->CloseCamera(); });
    QObject::connect(folders, &QComboBox::activated, this,
                     [this] { model_->OnFolderListSelection(); });
}

// OnDestroy runs while the page's child widgets still exist, because Qt deletes the children and
// the unique_ptr releases the model only after this body.
CameraPage::~CameraPage() { model_->OnDestroy(); }
