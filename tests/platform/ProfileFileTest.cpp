/*
 * Runs ProfileFile against real files in a temporary folder. SetContent puts exact bytes on disk,
 * a ProfileFile reads or changes them by path, and the result is checked through ReadString,
 * Problem or the raw bytes from Content. Tables carry the rules for reading, problem reports and
 * writing, and the remaining tests cover missing files, refused texts and failed writes.
 * GoogleTest builds a new fixture for each test, so client.ini does not exist until SetContent or
 * a successful WriteString creates it.
 */
#include "ProfileFile.h"

#include "QtPrinters.h"
#include "TestLocales.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Stands in none of the test files, so a result equal to it means "not found", as distinct from a
// value found empty. It must stay above ReadCases, which copies it during initialization in order
// of definition.
const QString Default = QStringLiteral("<default>");

class ProfileFileTest : public ::testing::Test
{
protected:
    QString FileName() const { return m_folder.filePath(QStringLiteral("client.ini")); }

    // WriteOnly empties an existing file, so a loop can call this once per case. Without the Text
    // flag the line breaks reach the disk as given. The file closes on return, before a
    // ProfileFile opens it. A failed ASSERT leaves this helper only, not the calling test.
    void SetContent(const QByteArray& content) const
    {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    // The marker keeps a missing file apart from an empty one in a comparison.
    QByteArray Content() const
    {
        QFile file(FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    QTemporaryDir m_folder;
};

struct ReadCase
{
    const char* what;
    QByteArray file;
    const char* section;
    const char* key;
    QString expected;
};

// Names match without letter case, and only the first match counts: with [S] a=1, [T] b=2, [s] a=3
// c=4, asking S for c gives the default, because the search ends with the first S section. Blanks
// are trimmed before one pair of equal quotes is removed, so blanks inside the quotes survive and
// ""x"" becomes "x". A single quote character has no partner and stays.
const ReadCase ReadCases[] = {
    {"plain CR LF file", "[Quillarine]\r\nid={ABC}\r\nproxy=1\r\n", "Quillarine", "proxy", "1"},
    {"plain LF file", "[Quillarine]\nid={ABC}\nproxy=1\n", "Quillarine", "id", "{ABC}"},
    {"last line without break", "[Quillarine]\r\nid=x", "Quillarine", "id", "x"},
    {"section and key without letter case", "[QUILLARINE]\nFullScreen=0\n", "quillarine",
     "fullscreen", "0"},
    {"comma is plain text", "[S]\nlist=a,b, c\n", "S", "list", "a,b, c"},
    {"backslash is plain text", "[S]\npath=C:\\new\\table\\\n", "S", "path", "C:\\new\\table\\"},
    {"semicolon in a value is plain text", "[S]\nk=a;b ; c\n", "S", "k", "a;b ; c"},
    {"first '=' splits", "[S]\nk = a = b\n", "S", "k", "a = b"},
    {"duplicate key: first wins", "[S]\nk=first\nk=second\n", "S", "k", "first"},
    {"duplicate section: only the first is searched", "[S]\na=1\n[T]\nb=2\n[s]\na=3\nc=4\n", "S",
     "c", Default},
    {"duplicate section: first value", "[S]\na=1\n[s]\na=3\n", "S", "a", "1"},
    {"blanks around name and value", "  [ S ]  \n \t k \t=   v  w \t\r\n", "S", "k", "v  w"},
    {"empty value is not the default", "[S]\nk=\n", "S", "k", ""},
    {"blank value is empty", "[S]\nk=   \n", "S", "k", ""},
    {"double quotes removed, blanks inside kept", "[S]\nk=\"  a b  \"\n", "S", "k", "  a b  "},
    {"single quotes removed", "[S]\nk='x'\n", "S", "k", "x"},
    {"only one pair of quotes removed", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
    {"unmatched quotes kept", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
    {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
    {"empty quotes", "[S]\nk=\"\"\n", "S", "k", ""},
    {"comment line is no key", "[S]\n;k=1\n", "S", "k", Default},
    {"key in another section", "[S]\n[T]\nk=1\n", "S", "k", Default},
    {"key before any section", "k=1\n[S]\n", "S", "k", Default},
    {"line without '=' is no key", "[S]\nk\n", "S", "k", Default},
    {"missing section", "[S]\nk=1\n", "T", "k", Default},
    {"missing key", "[S]\nk=1\n", "S", "j", Default},
    {"empty file", "", "S", "k", Default},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
    {"8-bit text", "[S]\nnom=caf\xC3\xA9\n", "S", "nom", QString::fromUtf8("caf\xC3\xA9")},
};

TEST_F(ProfileFileTest, ReadsLikeTheWindowsProfileFunctions)
{
    for (const ReadCase& test : ReadCases) {
        SCOPED_TRACE(test.what);
        SetContent(test.file);
        const ProfileFile file(FileName());
        EXPECT_EQ(file.ReadString(QString::fromLatin1(test.section), QString::fromLatin1(test.key),
                                  Default),
                  test.expected);
    }
}

struct ProblemCase
{
    const char* what;
    QByteArray file;
    // Empty when each line is a section, a key, a comment or blank.
    const char* problem;
};

const ProblemCase ProblemCases[] = {
    {"whole file", "; set up by hand\r\n\r\n[S]\r\nk=1\r\n  \t\r\n[T]\r\n", ""},
    {"last line cut", "[S]\nk=1\npro", "line 3 is neither a section, a key nor a comment"},
    {"section header cut", "[S]\nk=1\n[Quilla", "line 3 is neither a section, a key nor a comment"},
    {"garbage between keys", "[S]\n\x01\x02\xFF\nk=1\n\x7F\x80\n",
     "lines 2, 4 are neither a section, a key nor a comment"},
    {"more than five named", "[S]\na\nb\nc\nd\ne\nf\ng\nk=1\n",
     "lines 2, 3, 4, 5, 6 and 2 more are neither a section, a key nor a comment"},
};

// The lines that reading passes over are named; the keys around them still read.
TEST_F(ProfileFileTest, ProblemNamesTheLinesThatReadingPassesOver)
{
    for (const ProblemCase& test : ProblemCases) {
        SCOPED_TRACE(test.what);
        SetContent(test.file);
        const ProfileFile file(FileName());
        EXPECT_EQ(file.Problem(), QString::fromLatin1(test.problem));
        EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("k"), Default), "1");
    }
    // A missing file is no problem, as it merely gives defaults, while a path that exists but
    // cannot be opened as a file is one.
    EXPECT_EQ(ProfileFile(m_folder.filePath(QStringLiteral("none.ini"))).Problem(), QString());
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder.ini")));
    EXPECT_EQ(ProfileFile(m_folder.filePath(QStringLiteral("folder.ini"))).Problem(),
              "it cannot be opened");
}

TEST_F(ProfileFileTest, MissingFileGivesTheDefault)
{
    // Here even the folder that would hold the file is missing.
    const ProfileFile file(m_folder.filePath(QStringLiteral("none/client.ini")));
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("k"), Default), Default);
}

TEST_F(ProfileFileTest, EveryReadSeesTheCurrentContent)
{
    // Built before the file exists and kept through all the changes: a ProfileFile that remembered
    // content from its construction or an earlier read would fail here.
    const ProfileFile file(FileName());
    SetContent("[S]\nk=1\n");
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("k"), Default), "1");
    SetContent("[S]\nk=2\n");
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("k"), Default), "2");
    QFile::remove(FileName());
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("k"), Default), Default);
}

struct WriteCase
{
    const char* what;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

// Lines other than the one written keep their bytes. In "  k =  old  " the name and the blanks
// before the value stay, while those after it go. A new key follows the last key of its section,
// hence before "; about B", or the header if the section has no keys. New lines take the file's
// own line break, CR LF if it is empty, and an unfinished last line is ended first.
const WriteCase WriteCases[] = {
    {"replaces the value only, CR LF file",
     "; settings\r\n[A]\r\nx = 1\r\n  k =  old  \r\ny=2\r\n\r\n[B]\r\nk=b\r\n", "A", "k", "new",
     "; settings\r\n[A]\r\nx = 1\r\n  k =  new\r\ny=2\r\n\r\n[B]\r\nk=b\r\n"},
    {"replaces the first of duplicate keys", "[A]\nk=1\nk=2\n", "a", "K", "3", "[A]\nk=3\nk=2\n"},
    {"replaces in the first of duplicate sections", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "3",
     "[A]\nk=3\n[A]\nk=2\n"},
    {"replaces an empty value", "[A]\nk=\r\n", "A", "k", "v", "[A]\nk=v\r\n"},
    {"adds a missing key after the last key of its section", "[A]\nx=1\n; about B\n\n[B]\ny=2\n",
     "A", "k", "v", "[A]\nx=1\nk=v\n; about B\n\n[B]\ny=2\n"},
    {"adds a missing key to the first of duplicate sections", "[A]\n[B]\n[A]\nk=2\n", "A", "k", "1",
     "[A]\nk=1\n[B]\n[A]\nk=2\n"},
    {"adds a key after a last line without break", "[A]\r\nx=1", "A", "k", "v",
     "[A]\r\nx=1\r\nk=v\r\n"},
    {"appends a missing section, LF file", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
    {"appends a missing section, CR LF file", "[A]\r\nx=1\r\n", "B", "k", "v",
     "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
    {"appends after a last line without break", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
    {"empty file gets CR LF", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"value written as it is", "[S]\n", "S", "k", "a,b;c\\d \"e\"", "[S]\nk=a,b;c\\d \"e\"\n"},
};

TEST_F(ProfileFileTest, WriteChangesOnlyTheKeyLine)
{
    for (const WriteCase& test : WriteCases) {
        SCOPED_TRACE(test.what);
        SetContent(test.before);
        ProfileFile file(FileName());
        EXPECT_TRUE(file.WriteString(QString::fromLatin1(test.section),
                                     QString::fromLatin1(test.key),
                                     QString::fromLatin1(test.value)));
        EXPECT_EQ(Content(), test.after);
    }
}

TEST_F(ProfileFileTest, WrittenValuesReadBack)
{
    // No SetContent here: the first write has to create the file, and the later ones replace the
    // value.
    ProfileFile file(FileName());
    const QString values[] = {QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"),
                              QStringLiteral("a,b"), QStringLiteral("C:\\x\\"),
                              QStringLiteral("x;y"), QString::fromUtf8("caf\xC3\xA9")};
    for (const QString& value : values) {
        ASSERT_TRUE(file.WriteString(QStringLiteral("Quillarine"), QStringLiteral("id"), value));
        EXPECT_EQ(file.ReadString(QStringLiteral("Quillarine"), QStringLiteral("id"), Default),
                  value);
    }
    // Five writes leave one section and one key line, holding the last value.
    EXPECT_EQ(Content(), "[Quillarine]\r\nid=caf\xC3\xA9\r\n");
}

TEST_F(ProfileFileTest, RefusesWhatWouldNotReadBack)
{
    SetContent("[S]\nk=1\n");
    ProfileFile file(FileName());
    // Each text would come back changed or under another name. Key "a=b" with value 1 would give
    // the line a=b=1, which reads as key a with value b=1. Outer blanks and quotes would be
    // stripped, ";k" would become a comment, and a line break would start a line of its own.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"S", "k", "1\r\nx=2"}, {"S", "k", "1\nx=2"}, {"S\n", "k", "1"}, {"", "k", "1"},
        {" S", "k", "1"},       {"S", "", "1"},       {"S", "a=b", "1"}, {"S", "[T]", "1"},
        {"S", ";k", "1"},       {"S", "k ", "1"},     {"S", "k", " 1"},  {"S", "k", "1\t"},
        {"S", "k", "\"1\""},    {"S", "k", "'1'"},
    };
    for (const auto& test : refused) {
        SCOPED_TRACE(std::string(test.key) + " = " + test.value);
        EXPECT_FALSE(file.WriteString(QString::fromLatin1(test.section),
                                      QString::fromLatin1(test.key),
                                      QString::fromLatin1(test.value)));
    }
    EXPECT_EQ(Content(), "[S]\nk=1\n");
}

TEST_F(ProfileFileTest, RefusesWhatTheCodeSetCannotHold)
{
    const TestLocales locales{{"fr_BE", "ISO-8859-1"}};
    // Copied because a later setlocale call may overwrite the text behind the returned pointer.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "fr_BE.ISO-8859-1")) << "localedef made no locale";
    SetContent("[S]\nk=1\n");
    ProfileFile file(FileName());
    // The euro sign has no place in ISO-8859-1. It is tried in section, key and value in turn, as
    // each of them goes into the file.
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    const QString refused[][3] = {
        {"S" + euro, "k", "1"}, {"S", "k" + euro, "1"}, {"S", "k", "1 " + euro}};
    for (const auto& [section, key, value] : refused)
        EXPECT_FALSE(file.WriteString(section, key, value))
            << (section + key + value).toStdString();
    EXPECT_EQ(Content(), "[S]\nk=1\n");

    // ISO-8859-1 does hold this accented letter, which shows that the refusals above are not for
    // every character beyond ASCII.
    const QString fits = QString::fromUtf8("caf\xC3\xA9");
    EXPECT_TRUE(file.WriteString("S", "k", fits));
    EXPECT_EQ(file.ReadString("S", "k", Default), fits);
    // The locale belongs to the whole process, so later tests would otherwise run with this code
    // set.
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(ProfileFileTest, UnwritableFileFailsAndKeepsItsContent)
{
    // A folder in the way of the file: the write cannot succeed, even for root.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("taken.ini")));
    ProfileFile taken(m_folder.filePath(QStringLiteral("taken.ini")));
    EXPECT_FALSE(taken.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));

    SetContent("[S]\nk=1\n");
    // This path treats client.ini, a regular file, as a folder, so nothing can be created there.
    // The file in the way must keep its content.
    ProfileFile underFile(FileName() + QStringLiteral("/client.ini"));
    EXPECT_FALSE(
        underFile.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(Content(), "[S]\nk=1\n");
}

TEST_F(ProfileFileTest, WriteLeavesNoTemporaryFile)
{
    ProfileFile file(FileName());
    ASSERT_TRUE(file.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    // Hidden files are listed too, since a leftover temporary file might have a name starting with
    // a dot.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("client.ini")});
}

} // namespace
