#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Kelvari");
    QWidget w;
    w.show();
    return app.exec();
}
