/*
 * Starts the application: orange theme for every widget, default font one point larger, then the
 * main window and event loop.
 */
#include "app/CStyleSheet.h"
#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MainWindow window;
    CStyleSheet theme(QStringLiteral("ORANGE_STYLE"));
    QFont font = QApplication::font();
    font.setPointSize(font.pointSize() + 1);
    QApplication::setFont(font);
    app.setStyleSheet(theme.styleSheet());
    window.show();
    return app.exec();
}
