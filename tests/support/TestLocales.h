#pragma once

#include <QTemporaryDir>

#include <initializer_list>
#include <utility>

// Locales with 8-bit code sets, built for a test: a fresh system has only C and C.UTF-8.
// While the object lives, LOCPATH names them, for this process and the programs it starts.
// "localedef" comes with the locales package.
class TestLocales
{
public:
    // Each pair is a locale source and a code set: {"fr_BE", "ISO-8859-1"} makes the locale
    // "fr_BE.ISO-8859-1".
    explicit TestLocales(std::initializer_list<std::pair<const char*, const char*>> locales);
    ~TestLocales();
    TestLocales(const TestLocales&) = delete;
    TestLocales& operator=(const TestLocales&) = delete;

    QString Path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};
