/*
 * Drives a reading from the test's thread and collects what it left behind at the service, in the
 * window and in the log. StartService must run before any test, because SetUp and most helpers use
 * the shared service. SetUp resets its answers and requests, StartReading hands the page's
 * arguments to the controller, and the WaitFor helpers let events run until the worker has got far
 * enough.
 */
#include "ReadingTest.h"

#include "AppletMessages.h"
#include "IdleTime.h"

#include <QtTest/QTest>

void ReadingTest::StartService(const std::string& address)
{
    service = std::make_unique<DemoService>(
        ServiceConfig{.address = address, .port = 443, .pkiDir = PkiFolder()});
    service->Start();
}

void ReadingTest::TearDownTestSuite()
{
    service->Stop();
    service.reset();
}

void ReadingTest::SetUp()
{
    const AppletAnswers answers;
    service->SetHelloAnswer(answers.hello);
    service->SetFinishedAnswer(answers.finished);
    service->SetRefusedAnswer(answers.refused);
    service->ClearRequests();
    controller.SetMainWindow(&window);
}

void ReadingTest::TearDown()
{
    // The worker must have ended before the window, log and card it works with are destroyed, so
    // the cancelling is followed by a wait for the thread.
    controller.CancelReading();
    controller.WaitForThread();
    // The idle time's source is not part of the fixture, so it is set to a constant 0 to keep a
    // test's own source from reaching the next one.
    IdleTime::SetSource([] { return 0u; });
}

void ReadingTest::StartReading()
{
    // The address ends with a slash, so the page's path is added without one.
    const QString host = QString::fromStdString(service->Url("/"));
    controller.ReadEid(host + QStringLiteral("app/view/page.html"), QStringLiteral("done"),
                       QStringLiteral("/applet/eid"), QStringLiteral("status"),
                       QStringLiteral("Quillarine Client"), QStringLiteral("debug"),
                       QStringLiteral("session=17"));
}

bool ReadingTest::WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool ReadingTest::WaitForStatusCount(int count)
{
    // At least the count, since further statuses may arrive before the condition is looked at
    // again.
    return WaitFor([&] { return window.Statuses().size() >= count; });
}

bool ReadingTest::WaitForEnd()
{
    return WaitFor([&] { return !controller.IsReading(); });
}

QString ReadingTest::TransactionPage() const
{
    return QString::fromStdString(service->Url("/app/view/done"));
}

QStringList ReadingTest::MessageTypes()
{
    QStringList types;
    for (const RecordedRequest& request : service->Requests())
        types.append(QString::fromStdString(MessageType(request)));
    return types;
}

QStringList ReadingTest::LogMessagesStartingWith(const QString& text) const
{
    QStringList messages;
    for (const QString& message : log.Messages()) {
        if (message.startsWith(text))
            messages.append(message);
    }
    return messages;
}

std::filesystem::path ReadingTest::PkiFolder()
{
    return QUILLARINE_PKI_DIR;
}

std::string Text(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}
