#include "ClientFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const char* const ForeignAddress = "127.0.0.5";

// A script that calls alert() for the seconds given with a new text of 8000 characters each
// time, so that no repeat is left out, and reports "flooded" then.
QByteArray AlertFlood(int seconds)
{
    return "var end = Date.now() + " + QByteArray::number(seconds * 1000) +
           "; var i = 0; while (Date.now() < end) alert(i++ + 'x'.repeat(8000));"
           "report('flooded');";
}

// The first entries only: a flood would make the whole log too long to show.
std::string Head(const QStringList& messages)
{
    return messages.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

// The log starts empty in the client's own folder, so its size is what the client wrote.
class PageLogTest : public ClientTest
{
protected:
    qint64 LogSize() const
    {
        qint64 size = 0;
        const QDir folder(install.BinaryFolder());
        for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*-quillarine.log")}))
            size += file.size();
        return size;
    }
};

TEST_F(PageLogTest, APageFloodingAlertsGrowsTheLogByLessThanOneMegabyte)
{
    pages.Write("index.html", ReadingPage(AlertFlood(10)));
    StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("flooded"), 60s));

    EXPECT_LT(LogSize(), 1000 * 1000);
    const QString alertOf = QStringLiteral("Alert of https://%1:443: ").arg(serviceAddress);
    EXPECT_GT(log.Messages().filter(alertOf).size(), 100) << "the budget was not spent";
}

// The foreign frame's alerts leave only the line that counts them, written when the client ends.
TEST_F(PageLogTest, AForeignFramesAlertsLeaveOneLineThatCountsThem)
{
    PageServer foreign(Tls(ForeignAddress));
    foreign.Write("frame.html", ReadingPage(AlertFlood(3)));
    pages.Write("index.html", ReadingPage({}) + "<iframe src='" +
                                  foreign.Url("/frame.html").toUtf8() + "'></iframe>");
    const X11Session::WindowId window = StartClient();
    ASSERT_TRUE(foreign.WaitForReport(QStringLiteral("flooded"), 60s));
    x11.RequestClose(window);
    int exitCode = -1;
    ASSERT_TRUE(WaitForExit(*client, 20000, exitCode));

    const QStringList messages = log.Messages();
    const QString foreignOrigin = QStringLiteral("https://%1:443").arg(ForeignAddress);
    const QStringList foreignLines =
        messages.filter(foreignOrigin) + messages.filter(QStringLiteral("xxxxxxxx"));
    ASSERT_EQ(foreignLines.size(), 1) << Head(foreignLines);
    EXPECT_TRUE(
        foreignLines[0].startsWith(QStringLiteral("Alerts of %1 dropped: ").arg(foreignOrigin)))
        << foreignLines[0].toStdString();
}

} // namespace
