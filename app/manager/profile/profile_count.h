#pragma once

#include <QFrame>

class QLabel;

// One count of the manager's profile: the icon, the value in bold and the label in small muted type,
// one above the other in a rounded box of fixed width on a light tint.
class ProfileCount : public QFrame {
    Q_OBJECT
public:
    ProfileCount(QString icon, QString label, QString value, QWidget* parent = nullptr);

    const QString icon;
    const QString label;
    const QString value;
};
