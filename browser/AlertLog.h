#pragma once

#include "PageLogBudget.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class OriginPolicy;
class QUrl;

// What the debug log keeps of the pages' alerts, in any frame. An allowed page's alert is
// written as "Alert of ORIGIN: TEXT", so that none reads like a line of the client's own. The
// alerts of other origins are counted, not written: one line per origin and hour, "Alerts of
// ORIGIN dropped: N in the last hour", says how many. Both go through the pages' budget of the
// log. Runs on the UI thread.
class AlertLog
{
public:
    AlertLog(const OriginPolicy& origins, PageLogBudget& budget);

    void Alert(const QUrl& securityOrigin, const QString& message);
    // Writes the line of each origin whose hour of dropped alerts is over, or of every origin.
    void EndHours(PageLogBudget::Ending ending);

private:
    struct Dropped
    {
        QDateTime since;
        qint64 count = 0;
    };

    void WriteDropped(const QString& origin, const Dropped& dropped);

    const OriginPolicy& m_origins;
    PageLogBudget& m_budget;
    QHash<QString, Dropped> m_dropped;
};
