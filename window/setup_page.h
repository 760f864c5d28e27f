#pragma once
// The Setup page: port, speed, default photo folder and the colour-correction choice. It reads
// the settings each time it becomes active and stores them when the user moves to another page.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class SetupPage : public QWidget {
public:
    explicit SetupPage(QWidget* parent);

    void Activate();
    void Leave();

private:
    void Browse();

    QComboBox* port_;
    QComboBox* speed_;
    QLineEdit* folder_;
    QPushButton* browse_;
    QCheckBox* corrections_;
    int storedPort_ = 0;
};
