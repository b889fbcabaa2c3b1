#include "BrowserStartLog.h"

#include <QLoggingCategory>

void QuietBrowserStartLog()
{
    // Its warnings stay: they speak of a fault, where the account speaks of every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\n"
                                                    "qt.webenginecontext.info=false"));
}
