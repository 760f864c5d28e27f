/*
 * Makes a sunken horizontal line named by its control id, so a page finds it like its other
 * controls.
 */
#include "window/page_widgets.h"

#include <QFrame>

QWidget* MakeSeparator(QWidget* parent, int id) {
    auto* line = new QFrame(parent);
    line->setObjectName(ControlName(id));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
