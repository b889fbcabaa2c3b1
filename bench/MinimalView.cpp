// The floor of the browser rows: the least a kiosk browser can be. One Qt WebEngine view on a
// profile of the client's kind (off the record, with the client's user agent), in a window of
// the client's size and state, showing the page its one argument names. Whatever the client
// costs beyond this is the client's own.
#include <QApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    // Chromium will not run as root inside its sandbox; the engine reads this at its start.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
        return 2;
    }

    QWebEngineProfile profile;
    profile.setHttpUserAgent(QStringLiteral("Quillarine Client"));
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    // The client fills its screen itself, since no window manager may be there to maximise it.
    view.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    view.showMaximized();
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    return application.exec();
}
