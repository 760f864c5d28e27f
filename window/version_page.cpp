/*
 * Lays out the Version page: the source icon at 64 pixels beside wrapping text that puts the
 * product name from the string table above the version and a short description.
 */
#include "window/version_page.h"

#include <QHBoxLayout>
#include <QLabel>

#include "resources/string_table.h"
#include "window/page_widgets.h"
#include "window/source_icon.h"

VersionPage::VersionPage(QWidget* parent) : QWidget(parent) {
    auto* icon = new QLabel(this);
    icon->setPixmap(SourceIcon().pixmap(64, 64));
    QString product = QString::fromUtf8(LoadResourceString(kIdsProductName).data(),
                                        LoadResourceString(kIdsProductName).size());
    // The name is HTML-escaped because the label text uses markup, so characters such as & or < in
    // the name show as written.
    auto* text = MakeLabel(this, ctl::kVersionText,
                           QString("<b>%1</b><br><br>Version 3.1<br><br>"
                                   "TWAIN source for VARNO serial digital cameras.<br>"
                                   "Pictures reach your application as bitmaps, memory "
                                   "strips or files.")
                               .arg(product.toHtmlEscaped()));
    text->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(32, 32, 32, 32);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addWidget(text, 1, Qt::AlignTop);
}
