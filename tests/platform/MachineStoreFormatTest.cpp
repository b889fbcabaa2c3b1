/*
 * Checks the text form of the machine store in both directions, without touching a file. Encode
 * turns a list of named, typed values into a header line and one line a value, or gives nothing
 * when the result could not be read back. Decode returns the values, or a problem text and no
 * values. The tests send values through both, then give Decode hand-written text and Encode lists
 * it must refuse.
 */
#include "MachineStoreFormat.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace MachineStoreFormat;

const QByteArray Header = "quillarine-machine-store 1\n";
const QByteArray IdText = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
// The explicit length is needed because the bytes begin with zero: without it the array would end
// there and be empty.
const QByteArray ZoomLevelOne("\0\0\0\0\0\0\xF0\x3F", 8);

QByteArray AllBytes()
{
    // The counter is an int because a char can never reach 256, and the loop would not end.
    QByteArray bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

QByteArray AllControlsAndEscapes()
{
    // Quoting and separating characters come first, then codes 0 to 31, zero and line feed among
    // them, and DEL: 39 bytes in all.
    QByteArray text = "\\\"'=: ";
    for (char byte = 0; byte < 0x20; ++byte)
        text += byte;
    return text + '\x7F';
}

void ExpectSameValues(const QList<Value>& actual, const QList<Value>& expected)
{
    // The assertion leaves only this helper, not the calling test, and keeps the loop from
    // indexing past a shorter list. Values are compared by position, so their order counts too.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].type, expected[i].type) << i;
        EXPECT_EQ(actual[i].data, expected[i].data) << i;
    }
}

TEST(MachineStoreFormat, WritesOneReadableLineAValue)
{
    const std::optional<QByteArray> file =
        Encode({{"id", ValueType::String, IdText}, {"zoomlevel", ValueType::Binary, ZoomLevelOne}});
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, Header + "id=string:\"" + IdText + "\"\nzoomlevel=binary:000000000000f03f\n");
    EXPECT_EQ(Encode({}), Header);
}

TEST(MachineStoreFormat, KeepsEveryTypeAndExactBytes)
{
    const QList<Value> values = {
        {"empty", ValueType::String, ""},
        {"controls", ValueType::String, AllControlsAndEscapes()},
        {"spaces", ValueType::String, "  padded  "},
        {QString::fromUtf8("caf\xC3\xA9"), ValueType::String, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"none", ValueType::Binary, ""},
        {"zero", ValueType::Binary, QByteArray(1, '\0')},
        {"all", ValueType::Binary, AllBytes()},
    };
    const std::optional<QByteArray> file = Encode(values);
    ASSERT_TRUE(file);
    // One value stays one line whatever its bytes.
    EXPECT_EQ(file->count('\n'), values.size() + 1);
    const Decoded decoded = Decode(*file);
    ASSERT_TRUE(decoded.IsWellFormed()) << decoded.problem.toStdString();
    ExpectSameValues(decoded.values, values);
}

TEST(MachineStoreFormat, ReadsWhatATechnicianMayWrite)
{
    // The first case drops the header's line feed and is still an empty store. Names keep the
    // letter case they were written in, and hexadecimal digits may be of either case.
    const struct
    {
        QByteArray file;
        QList<Value> values;
    } cases[] = {
        {Header.chopped(1), {}},
        {Header + "id=string:\"" + IdText + "\"", {{"id", ValueType::String, IdText}}},
        {"quillarine-machine-store 1\r\nId=string:\"x\"\r\nZoom=binary:000000000000F03F\r\n",
         {{"Id", ValueType::String, "x"}, {"Zoom", ValueType::Binary, ZoomLevelOne}}},
        {Header + "note=string:\"tab\\there\\x1b\\x7F\"\n",
         {{"note", ValueType::String, "tab\there\x1B\x7F"}}},
        // What an editor leaves: blank lines, blanks and tabs after a value, not in it.
        {Header + "id=string:\"x\"\n\n", {{"id", ValueType::String, "x"}}},
        {"\nquillarine-machine-store 1 \n \t\nid=string:\" x \" \t\n\r\nzoom=binary:00\t",
         {{"id", ValueType::String, " x "}, {"zoom", ValueType::Binary, QByteArray(1, '\0')}}},
        {"quillarine-machine-store 1\t\r\nId=binary: \r\n  \r\n", {{"Id", ValueType::Binary, ""}}},
    };
    for (const auto& [file, values] : cases) {
        SCOPED_TRACE(file.toStdString());
        const Decoded decoded = Decode(file);
        ASSERT_TRUE(decoded.IsWellFormed()) << decoded.problem.toStdString();
        ExpectSameValues(decoded.values, values);
    }
}

TEST(MachineStoreFormat, RefusesAMalformedFileAsAWholeAndSaysWhere)
{
    const QByteArray good = "id=string:\"x\"\n";
    const struct
    {
        QByteArray file;
        const char* where;
    } cases[] = {
        {"", "line 1"},
        {"quillarine-machine-store 2\n" + good, "line 1"},
        {"QMS1\x01\0\0\0", "line 1"},
        {" \n\t\r\n", "line 1"},
        {"\n \nquillarine-machine-store 2\n" + good, "line 3"},
        {" " + Header + good, "line 1"},
        {Header + good + "zoomlevel\n", "line 3"},
        {Header + "\n\r\n \n" + good + "zoomlevel \n", "line 6"},
        {Header + " " + good, "line 2"},
        {Header + "=string:\"x\"\n", "line 2"},
        {Header + "my id=string:\"x\"\n", "line 2"},
        {Header + "id=dword:00000001\n", "line 2"},
        {Header + "id=String:\"x\"\n", "line 2"},
        {Header + "id=string:x\n", "line 2"},
        {Header + "id=string:\"x\"\v\n", "line 2"},
        {Header + "id=string:\"x\"\r \n", "line 2"},
        {Header + "id=string:\"x\n", "line 2"},
        {Header + "id=string:\"a\"b\"\n", "line 2"},
        {Header + "id=string:\"a\tb\"\n", "line 2"},
        {Header + "id=string:\"a\\qb\"\n", "line 2"},
        {Header + "id=string:\"a\\\"\n", "line 2"},
        {Header + "id=string:\"\\x41\"\n", "line 2"},
        {Header + "id=string:\"\\x1\"\n", "line 2"},
        {Header + "zoom=binary:0\n", "line 2"},
        {Header + "zoom=binary:0g\n", "line 2"},
        {Header + "zoom=binary: 00\n", "line 2"},
        {Header + "zoom=binary:00 00\n", "line 2"},
        {Header + good + "ID=binary:00\n", "line 3"},
        {Header + "id=string:\"caf\xE9\"\n", "UTF-8"},
    };
    for (const auto& [file, where] : cases) {
        SCOPED_TRACE(file.toStdString());
        const Decoded decoded = Decode(file);
        EXPECT_FALSE(decoded.IsWellFormed());
        // Good lines before the bad one are dropped as well, so a caller never works with a part
        // of a store.
        EXPECT_TRUE(decoded.values.isEmpty());
        EXPECT_TRUE(decoded.problem.contains(QLatin1String(where)))
            << decoded.problem.toStdString();
    }
}

TEST(MachineStoreFormat, WritesNothingItCouldNotReadBack)
{
    // Names that differ only in letter case count as duplicates, hence the refusal of id beside
    // ID. The last case is too large by its digits: each byte takes two, so MaxFileSize / 2 bytes
    // use up the limit before the header and the name are added.
    const QList<Value> cases[] = {
        {{"", ValueType::String, "x"}},
        {{"a=b", ValueType::String, "x"}},
        {{"my id", ValueType::String, "x"}},
        {{"line\nbreak", ValueType::Binary, ""}},
        {{"id", ValueType::String, "x"}, {"ID", ValueType::Binary, ""}},
        {{"id", ValueType::String, "caf\xE9"}},
        {{"blob", ValueType::Binary, QByteArray(MaxFileSize / 2, 'x')}},
    };
    for (const QList<Value>& values : cases)
        EXPECT_EQ(Encode(values), std::nullopt) << values.front().name.toStdString();
}

} // namespace
