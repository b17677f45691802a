// The start-up reference: a Qt window of the program's size that shows one label.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("SAVO-VODARIZ"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(1280, 720);
    label.show();
    return application.exec();
}
