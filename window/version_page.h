#pragma once
// The Version page: the product's icon, name and version.
#include <QWidget>

class VersionPage : public QWidget {
public:
    explicit VersionPage(QWidget* parent);
};
