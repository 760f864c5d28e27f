#pragma once
// Small helpers that make the pages' controls with their ids.
#include <QLabel>
#include <QPushButton>

#include "window/control_ids.h"

inline QPushButton* MakeButton(QWidget* parent, int id, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(ControlName(id));
    return button;
}

inline QLabel* MakeLabel(QWidget* parent, int id, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(ControlName(id));
    return label;
}

// A horizontal separator line.
QWidget* MakeSeparator(QWidget* parent, int id);
