/*
 * Checks how the settings and the command line become a start address, a page language, a
 * full-screen choice, a terminal id and a zoom level. Most tests walk a table of inputs beside the
 * results they must give. The address tests share the ini file that belongs to this executable, so
 * it is written before a test and removed after it. The id and zoom tests keep their files in a
 * test folder, and they block a store by putting a regular file where its folder would have to be.
 */
#include "CommandLine.h"
#include "ExecutablePaths.h"
#include "FullScreenSetting.h"
#include "MachineStore.h"
#include "ProfileFile.h"
#include "StartAddress.h"
#include "TerminalId.h"
#include "TestFolder.h"
#include "ZoomLevel.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString Id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// The installation's addresses, in this test executable's own ini file.
class StartAddressTest : public testing::Test
{
protected:
    // An ASSERT that fails here leaves SetUp() at once, and gtest then skips the test body but
    // still runs TearDown(), so a half-written ini file is removed too.
    void SetUp() override
    {
        ProfileFile ini(ExecutablePaths::IniFileName());
        for (const auto& [key, value] : Addresses)
            ASSERT_TRUE(ini.WriteString(QStringLiteral("Installation"), key, value));
    }
    void TearDown() override { QFile::remove(ExecutablePaths::IniFileName()); }

    // Only the production address ends in a slash. The expected addresses put their path straight
    // after it, while the other three must come back exactly as written here.
    static inline const std::pair<QString, QString> Addresses[] = {
        {QStringLiteral("ProductionAddress"), QStringLiteral("https://prod.test.example/")},
        {QStringLiteral("DevelopmentAddress"), QStringLiteral("https://dev.test.example")},
        {QStringLiteral("PreProductionAddress"), QStringLiteral("http://preprod.test.example")},
        {QStringLiteral("DemoAddress"), QStringLiteral("https://demo.test.example")},
    };
};

TEST_F(StartAddressTest, FollowsModeAndEnvironmentOfTheCommandLine)
{
    // The page language is part of the path in the loyalty mode only; the connect address has
    // none. Both carry the id without braces.
    const QString loyalty =
        QStringLiteral("https://prod.test.example/fr/scripts/quillarine/?guid=") + Id;
    const QString connect = QStringLiteral("https://prod.test.example/scripts/android/?guid=") + Id;
    // The first word picks the mode and the second the environment. An unknown mode falls back to
    // loyalty and an unknown environment to production, so "kiosk anything" gives the loyalty
    // address. The other environments give the same bare address in both modes, with no path,
    // language or id added.
    const struct
    {
        QStringList arguments;
        QString address;
    } cases[] = {
        {{}, loyalty},
        {{"loyalty"}, loyalty},
        {{"connect"}, connect},
        {{"connect", "prod"}, connect},
        // Both words are compared exactly: these are the loyalty mode and production.
        {{"Connect"}, loyalty},
        {{"connect", "DEV"}, connect},
        {{"kiosk", "anything"}, loyalty},
        {{"loyalty", "dev"}, "https://dev.test.example"},
        {{"connect", "dev"}, "https://dev.test.example"},
        {{"loyalty", "preprod"}, "http://preprod.test.example"},
        {{"connect", "preprod"}, "http://preprod.test.example"},
        {{"loyalty", "demo"}, "https://demo.test.example"},
        {{"connect", "demo"}, "https://demo.test.example"},
    };
    for (const auto& c : cases) {
        // The program name goes in front, as in the arguments a process gets, so the empty case
        // still passes a list of one entry.
        const CommandLine commandLine =
            ReadCommandLine(QStringList{QStringLiteral("quillarine")} + c.arguments);
        EXPECT_EQ(ComposeStartAddress(commandLine, Id, QStringLiteral("fr")), c.address)
            << c.arguments.join(' ').toStdString();
    }
}

TEST_F(StartAddressTest, KeepsAnUnknownEnvironmentAsGiven)
{
    // The environment word is kept even though it matches nothing, so the fallback to production
    // belongs to ComposeStartAddress() and not to the reading. The fourth word must not disturb
    // the first two.
    const CommandLine commandLine = ReadCommandLine({"quillarine", "connect", "DEV", "extra"});
    EXPECT_TRUE(commandLine.IsConnectMode());
    EXPECT_EQ(commandLine.Environment, "DEV");
    EXPECT_FALSE(ReadCommandLine({"quillarine", "CONNECT"}).IsConnectMode());
}

TEST_F(StartAddressTest, CarriesThePageLanguageInTheLoyaltyMode)
{
    const CommandLine loyalty = ReadCommandLine({"quillarine"});
    EXPECT_EQ(ComposeStartAddress(loyalty, Id, PageLanguage(QLocale::Dutch)),
              "https://prod.test.example/nl/scripts/quillarine/?guid=" + Id);
}

TEST(PageLanguage, IsFrenchUnlessDutchOrEnglish)
{
    // French is the fallback as well as a language of its own: German, Spanish, the C locale and
    // AnyLanguage must all give "fr".
    const std::pair<QLocale::Language, QString> cases[] = {
        {QLocale::French, "fr"},  {QLocale::Dutch, "nl"}, {QLocale::English, "en"},
        {QLocale::German, "fr"},  {QLocale::C, "fr"},     {QLocale::AnyLanguage, "fr"},
        {QLocale::Spanish, "fr"},
    };
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(PageLanguage(language), expected)
            << QLocale::languageToString(language).toStdString();
}

TEST(FullScreenSetting, OnlyAZeroIntegerMeansWindowed)
{
    // Zero may have a sign, leading zeros or a hexadecimal prefix. Whatever is not a whole, valid
    // integer counts as full screen: "0x" has no digits, "0x-0" has its sign in the wrong place,
    // and the row of nines does not fit in 64 bits. "0x10" is valid but is 16, so it is full
    // screen too.
    const std::pair<QString, bool> cases[] = {
        {"", true},     {"0", false},   {"0x0", false}, {"0X00", false},
        {"-0", false},  {"000", false}, {"1", true},    {"-1", true},
        {"0x10", true}, {"no", true},   {"0x", true},   {"0x-0", true},
        {"0.0", true},  {"0 0", true},  {"off", true},  {"99999999999999999999", true},
    };
    for (const auto& [value, fullScreen] : cases)
        EXPECT_EQ(MeansFullScreen(value), fullScreen) << '"' << value.toStdString() << '"';
}

// A machine store and an ini file in a test folder; either can be made unusable.
class TerminalIdTest : public testing::Test
{
protected:
    QString StorePath() const { return folder.Path("etc/machine.store"); }
    // A store whose folder cannot be made: a regular file stands where it would be.
    QString UnusableStorePath() const
    {
        folder.Write("blocker", "");
        return folder.Path("blocker/machine.store");
    }
    // The folder of the ini file is made here, but the "etc" folder of the store is not.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder.Path("bin"))); }

    QString IniPath() const { return folder.Path("bin/quillarine.ini"); }
    // A folder in the ini file's place: it reads as empty and takes no write.
    void MakeIniUnwritable() const { ASSERT_TRUE(QDir().mkpath(IniPath())); }

    // Builds a new store and a new ini object for each call, so a second call stands for the next
    // start of the program and has to find the id in the files.
    std::optional<QString> Obtain(const QString& storePath) const
    {
        MachineStore store(storePath);
        ProfileFile ini(IniPath());
        return ObtainTerminalId(store, ini);
    }
    // Gives the value as stored, braces included, or an empty string when there is none.
    QString IniId() const
    {
        return ProfileFile(IniPath()).ReadString("Quillarine", "id", QString());
    }

    TestFolder folder;
};

// Braces around 8-4-4-4-12 upper-case hexadecimal digits, 38 characters in all. The tests take the
// 36 inside with mid(1, 36).
const QRegularExpression
    GuidForm(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));

TEST_F(TerminalIdTest, IsCreatedOnceInTheStoreAndReused)
{
    const std::optional<QString> first = Obtain(StorePath());
    ASSERT_TRUE(first);
    const std::optional<QString> kept = MachineStore(StorePath()).ReadString("id");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(GuidForm.match(*kept).hasMatch()) << kept->toStdString();
    EXPECT_EQ(*first, kept->mid(1, 36));
    EXPECT_EQ(Obtain(StorePath()), first);
    // A store that works must be enough: the ini file is not even created.
    EXPECT_FALSE(QFile::exists(IniPath()));
}

TEST_F(TerminalIdTest, LivesInTheIniFileWhenTheStoreCannotBeUsed)
{
    const QString store = UnusableStorePath();
    const std::optional<QString> first = Obtain(store);
    ASSERT_TRUE(first);
    EXPECT_TRUE(GuidForm.match(IniId()).hasMatch()) << IniId().toStdString();
    EXPECT_EQ(*first, IniId().mid(1, 36));
    // The second call must find the id in the ini file; making a new one would give the terminal
    // another identity at each start.
    EXPECT_EQ(Obtain(store), first);
}

TEST_F(TerminalIdTest, FromTheStoreWinsOverTheIniFileAndIsNotCopiedFromIt)
{
    // The ini file has an id but the store is still empty. A new id has to be made in the store,
    // and the one in the ini file must survive, as the last check reads it back once the store is
    // unusable.
    ASSERT_TRUE(ProfileFile(IniPath()).WriteString("Quillarine", "id", "{" + Id + "}"));
    const std::optional<QString> fromStore = Obtain(StorePath());
    ASSERT_TRUE(fromStore);
    EXPECT_NE(*fromStore, Id);
    EXPECT_EQ(Obtain(UnusableStorePath()), Id);
}

TEST_F(TerminalIdTest, LosesItsFirstAndLastCharacterWhateverTheyAre)
{
    // The ends are cut by position, without looking for braces. Values of two characters or fewer
    // leave an empty id, which is still a result: it differs from std::nullopt, and no new id
    // takes its place.
    const std::pair<QString, QString> cases[] = {
        {"abcdef", "bcde"}, {"{" + Id + "}", Id}, {"xy", ""}, {"x", ""}, {"", ""},
    };
    for (const auto& [stored, expected] : cases) {
        ASSERT_TRUE(MachineStore(StorePath()).WriteString("id", stored));
        EXPECT_EQ(Obtain(StorePath()), expected) << stored.toStdString();
    }
}

TEST_F(TerminalIdTest, AnIdOfTheWrongTypeInTheStoreSendsItToTheIniFile)
{
    // The same key holds bytes instead of a string. The id must then come from the ini file, cut
    // at both ends as usual: "[ini-kept]" gives "ini-kept".
    ASSERT_TRUE(MachineStore(StorePath()).WriteBinary("id", "{" + Id.toLatin1() + "}"));
    ASSERT_TRUE(ProfileFile(IniPath()).WriteString("Quillarine", "id", "[ini-kept]"));
    EXPECT_EQ(Obtain(StorePath()), "ini-kept");
}

TEST_F(TerminalIdTest, IsNothingWhenNeitherPlaceCanKeepIt)
{
    MakeIniUnwritable();
    // An id that could not be kept is not handed out, so the caller gets nothing.
    EXPECT_EQ(Obtain(UnusableStorePath()), std::nullopt);
}

class ZoomLevelTest : public testing::Test
{
protected:
    // Must stay declared before the store, whose initialiser uses it: members are built in the
    // order of their declaration.
    TestFolder folder;
    MachineStore store{folder.Path("machine.store")};
};

TEST_F(ZoomLevelTest, IsKeptAsEightLittleEndianBytes)
{
    // The bytes are those of an IEEE double, lowest first: 2 is 0x4000000000000000 and so ends in
    // 00 40, and -1.5 is 0xBFF8000000000000 and ends in f8 bf.
    WriteZoomLevel(store, 2);
    EXPECT_EQ(store.ReadBinary("zoomlevel"), QByteArray::fromHex("0000000000000040"));
    EXPECT_EQ(ReadZoomLevel(store), 2);
    WriteZoomLevel(store, -1.5);
    EXPECT_EQ(store.ReadBinary("zoomlevel"), QByteArray::fromHex("000000000000f8bf"));
    EXPECT_EQ(ReadZoomLevel(store), -1.5);
}

TEST_F(ZoomLevelTest, ReadsAsZeroUnlessEightBinaryBytes)
{
    // Goes through a missing value, four bytes, a string and nine bytes. The nine begin with the
    // eight of a valid 2, so a longer value must be refused and not cut short. The last write
    // shows that a bad value can be replaced.
    EXPECT_EQ(ReadZoomLevel(store), 0);
    ASSERT_TRUE(store.WriteBinary("zoomlevel", QByteArray::fromHex("00000040")));
    EXPECT_EQ(ReadZoomLevel(store), 0);
    ASSERT_TRUE(store.WriteString("zoomlevel", "2"));
    EXPECT_EQ(ReadZoomLevel(store), 0);
    ASSERT_TRUE(store.WriteBinary("zoomlevel", QByteArray::fromHex("000000000000004000")));
    EXPECT_EQ(ReadZoomLevel(store), 0);
    WriteZoomLevel(store, 3);
    EXPECT_EQ(ReadZoomLevel(store), 3);
}

TEST_F(ZoomLevelTest, IsLostQuietlyWhenTheStoreCannotBeUsed)
{
    folder.Write("blocker", "");
    MachineStore unusable(folder.Path("blocker/machine.store"));
    // The write gives no result to check, so the loss shows only in the level reading as 0
    // afterwards.
    WriteZoomLevel(unusable, 4);
    EXPECT_EQ(ReadZoomLevel(unusable), 0);
}

} // namespace
