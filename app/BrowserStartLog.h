#pragma once

// Keeps Qt WebEngine's account of its start (some 25 lines on standard error: the GL set-up
// and Chromium's switches) out of every start of the client. Logging rules that the
// environment gives (QT_LOGGING_RULES, QT_LOGGING_CONF) come after these and win, so
// QT_LOGGING_RULES="qt.webenginecontext=true" brings the account back. Made before the
// browser's first page.
void QuietBrowserStartLog();
