#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// One feature of Klasio on its presentation page.
struct KlasioFeature {
    QString icon;
    QString title;
    QString description;
};

// A static presentation of Klasio, the sister product for schools, opened from the login screen.
class KlasioIntroPage : public QWidget {
    Q_OBJECT
public:
    explicit KlasioIntroPage(QWidget* parent = nullptr);

    void openKlasio();

    QPushButton* openButton() const { return open; }
    QPushButton* backButton() const { return back; }

private:
    QPushButton* open;
    QPushButton* back;
};
