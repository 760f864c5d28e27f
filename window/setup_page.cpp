/*
 * Builds the Setup page's controls and moves their values between the page and the stored setup
 * settings. Activate fills the controls from storage and Leave writes them back, with list choices
 * stored as positions. Browse picks the photo folder with a folder chooser.
 */
#include "window/setup_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/settings.h"
#include "window/folder_choice.h"
#include "window/page_widgets.h"

SetupPage::SetupPage(QWidget* parent) : QWidget(parent) {
    port_ = new QComboBox(this);
    port_->setObjectName(ControlName(ctl::kSetupPort));
    // Position 0 is Auto Detect and positions 1 to 4 are COM1 to COM4.
    port_->addItems({tr("Auto Detect"), "COM1", "COM2", "COM3", "COM4"});
    speed_ = new QComboBox(this);
    speed_->setObjectName(ControlName(ctl::kSetupSpeed));
    speed_->addItems({tr("Auto Detect"), "9600", "19200", "38400", "57600", "115200"});
    folder_ = new QLineEdit(this);
    folder_->setObjectName(ControlName(ctl::kSetupFolder));
    browse_ = MakeButton(this, ctl::kBrowse, tr("&Browse..."));
    corrections_ = new QCheckBox(tr("&Apply CAM Format Picture Corrections"), this);
    corrections_->setObjectName(ControlName(ctl::kCorrections));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(24, 24, 24, 24);
    form->setVerticalSpacing(14);
    form->addRow(tr("Communication &Port:"), port_);
    form->addRow(tr("&Line Speed:"), speed_);
    auto* folderLabel = new QLabel(tr("Photo &Folder:"), this);
    // The label's mnemonic moves focus to the folder field.
    folderLabel->setBuddy(folder_);
    form->addRow(folderLabel, folderRow);
    form->addRow(QString(), corrections_);
    QObject::connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
}

void SetupPage::Activate() {
    SetupPageSettings s = ReadSetupPageSettings();
    // A stored value beyond a list selects nothing.
    storedPort_ = s.portPosition;
    // With five ports listed, a stored position of 7 selects nothing here, and storedPort_ keeps
    // the 7 for Leave.
    port_->setCurrentIndex(s.portPosition < port_->count() ? s.portPosition : -1);
    speed_->setCurrentIndex(s.speedPosition < speed_->count() ? s.speedPosition : -1);
    folder_->setText(QString::fromStdString(s.photoFolder));
    corrections_->setChecked(s.colorCorrection);
}

void SetupPage::Leave() {
    SetupPageSettings s;
    // A stored port beyond the list stays as it was unless the user picks one.
    s.portPosition = port_->currentIndex() < 0 ? storedPort_ : port_->currentIndex();
    // Nothing selected stands for the position beyond the list, which stores its own speed.
    s.speedPosition = speed_->currentIndex() < 0 ? speed_->count() : speed_->currentIndex();
    s.photoFolder = folder_->text().toStdString();
    s.colorCorrection = corrections_->isChecked();
    WriteSetupPageSettings(s);
}

void SetupPage::Browse() {
    QString chosen = ChooseFolder(this, tr("Change Default Folder"), folder_->text());
    // An empty result leaves the folder text as it was; focus goes back to Browse either way.
    if (!chosen.isEmpty()) folder_->setText(chosen);
    browse_->setFocus();
}
