// quillarine-demo-screenshot FILE: saves a picture of the whole X display named by DISPLAY as
// a PNG file, for the demo's pictures of what a visitor sees on a display without a screen.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: quillarine-demo-screenshot FILE.png\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(file, "PNG")) {
        std::cerr << "quillarine-demo-screenshot: cannot save " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
