/*
 * Runs one client through a table of 307 answers and checks who received the request, what the
 * client returned and what was logged. Each case sets the redirection and the AllowedOrigins
 * setting, starts a fresh log and reads the request counts before it sends, so earlier cases don't
 * affect its checks. The services belong to the caller and keep the last answers set here, as the
 * setting keeps its last value.
 */
#include "RedirectionCases.h"

#include "CodePage.h"
#include "OriginPolicy.h"
#include "TestInstallation.h"
#include "TestService.h"

#include <gtest/gtest.h>

namespace {

enum class Target { OtherTls, OtherTlsWithUser, Plain };

struct RedirectionCase
{
    const char* name;
    Target target;
    bool targetAllowed;  // its origin is in AllowedOrigins
    const char* refusal; // the reason logged; null when the redirection is followed
};

QString TargetUrl(const RedirectionTargets& targets, Target target)
{
    switch (target) {
    case Target::OtherTls:
        return targets.otherTlsUrl;
    case Target::OtherTlsWithUser:
        return QString(targets.otherTlsUrl)
            .replace(QStringLiteral("://"), QStringLiteral("://kiosk@"));
    case Target::Plain:
        return targets.plainUrl;
    }
    return {};
}

} // namespace

void ExpectRedirectionsFollowedOnlyWhereAllowed(TApplet& applet, const RedirectionTargets& targets,
                                                const QString& client)
{
    // The last two cases list the target's origin as allowed, so their refusal must come from the
    // scheme or the user information and not from the list.
    const RedirectionCase cases[] = {
        {"to a foreign origin", Target::OtherTls, false, "the origin is not allowed"},
        {"to an allowed origin", Target::OtherTls, true, nullptr},
        {"from https to http, allowed or not", Target::Plain, true, "it leaves https"},
        {"to an allowed origin with user information", Target::OtherTlsWithUser, true,
         "it has no web origin"},
    };
    HttpAnswer finished = Answer({{"X-AppletProtocol-Type", "FinishedMessage"}});
    targets.otherTls.SetAnswer(finished);
    targets.plain.SetAnswer(finished);
    for (const RedirectionCase& c : cases) {
        const QString url = TargetUrl(targets, c.target);
        // The redirection carries a text of its own, so the empty body expected on a refusal shows
        // that this text is not passed on to the caller.
        HttpAnswer redirect = Answer({{"Location", url.toStdString()}}, "moved");
        // A 307 has the client repeat the same method and body, which is why the receiver is later
        // expected to hold "identity".
        redirect.status = 307;
        targets.service.SetAnswer(redirect);
        const bool plain = c.target == Target::Plain;
        // The service's own origin is listed in every case; an allowed target follows it after a
        // space.
        QString allowed = OriginPolicy::OriginOf(targets.serviceUrl);
        if (c.targetAllowed)
            allowed += QLatin1Char(' ') +
                       OriginPolicy::OriginOf(plain ? targets.plainUrl : targets.otherTlsUrl);
        SetInstallationSetting(QStringLiteral("AllowedOrigins"), allowed);
        StartFreshDebugLog();
        TestService& receiver = plain ? targets.plain : targets.otherTls;
        const std::size_t before = receiver.Requests().size();
        const std::size_t sentBefore = targets.service.Requests().size();

        const ServiceAnswer answer =
            applet.SendHelloMessage(targets.serviceUrl, {"identity", QStringLiteral("3B")});
        const QString body = FromAnsi(answer.body);
        const std::vector<RecordedRequest> received = receiver.Requests();
        const QString log = DebugLogText();
        // Neither a refusal nor a followed redirection has the other client try again.
        EXPECT_EQ(targets.service.Requests().size(), sentBefore + 1) << c.name;
        if (c.refusal) {
            // The redirection is the final answer, and nothing more is sent anywhere.
            EXPECT_EQ(received.size(), before) << c.name;
            EXPECT_EQ(answer.headers.value(0), "HTTP/1.1 307 Temporary Redirect") << c.name;
            EXPECT_EQ(body, QString()) << c.name;
            const QString line =
                QStringLiteral("%1 refused the redirection to %2: %3")
                    .arg(client, OriginPolicy::OriginOf(url), QLatin1String(c.refusal));
            EXPECT_TRUE(log.contains(line)) << c.name << "\n" << log.toStdString();
        } else {
            // ASSERT because back() on an empty vector is undefined; a failure here also skips the
            // remaining cases.
            ASSERT_EQ(received.size(), before + 1) << c.name;
            EXPECT_EQ(received.back().body, "identity") << c.name;
            EXPECT_EQ(received.back().Header("Host"), targets.otherTlsHost) << c.name;
            // TLS 1.3 resumes a session by offering a pre-shared key, and one obtained from the
            // service must not be shown to another origin.
            EXPECT_FALSE(received.back().offeredPreSharedKey) << c.name;
            EXPECT_EQ(answer.GetMessageType(), QLatin1String("FinishedMessage")) << c.name;
            EXPECT_FALSE(log.contains(QStringLiteral("refused"))) << c.name;
        }
    }
}
