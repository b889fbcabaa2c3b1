#include "MachineStoreFormat.h"

#include "QtPrinters.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

using namespace MachineStoreFormat;

const QList<Value> SomeValues = {
    {QStringLiteral("id"), ValueType::String,
     QByteArrayLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}")},
    {QStringLiteral("zoomlevel"), ValueType::Binary, QByteArray("\0\0\0\0\0\0\xF0\x3F", 8)},
    {QString::fromUtf8("caf\xC3\xA9"), ValueType::Binary, QByteArray()},
};

// A body in the documented layout, sealed with its digest so that only the layout is wrong.
QByteArray Sealed(const QByteArray& body)
{
    return body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

TEST(MachineStoreFormat, DecodesWhatItEncodes)
{
    const QList<Value> decoded = Decode(Encode(SomeValues));
    ASSERT_EQ(decoded.size(), SomeValues.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        EXPECT_EQ(decoded[i].name, SomeValues[i].name);
        EXPECT_EQ(decoded[i].type, SomeValues[i].type);
        EXPECT_EQ(decoded[i].data, SomeValues[i].data);
    }
}

TEST(MachineStoreFormat, DamagedFileDecodesAsEmpty)
{
    const QByteArray file = Encode(SomeValues);
    for (qsizetype length = 0; length < file.size(); ++length)
        EXPECT_TRUE(Decode(file.first(length)).isEmpty()) << "cut at " << length;
    EXPECT_TRUE(Decode(file + '\0').isEmpty());
    for (qsizetype i = 0; i < file.size(); ++i) {
        QByteArray changed = file;
        changed[i] = static_cast<char>(changed[i] ^ 0x10);
        EXPECT_TRUE(Decode(changed).isEmpty()) << "byte " << i;
    }
}

TEST(MachineStoreFormat, WrongLayoutDecodesAsEmptyDespiteItsDigest)
{
    const QByteArray cases[] = {
        // a name longer than the file
        QByteArray("QMS1\x01\0\0\0\x01\xFF\xFF\xFF\xFF", 13),
        // a count of values that are not there
        QByteArray("QMS1\x02\0\0\0\x02\x01\0\0\0x\0\0\0\0", 18),
        // an unknown type
        QByteArray("QMS1\x01\0\0\0\x03\x01\0\0\0x\0\0\0\0", 18),
        // bytes after the last value
        QByteArray("QMS1\x01\0\0\0\x02\x01\0\0\0x\0\0\0\0!", 19),
        // another tag
        QByteArray("QMS2\x01\0\0\0\x02\x01\0\0\0x\0\0\0\0", 18),
    };
    ASSERT_EQ(Decode(Sealed(QByteArray("QMS1\x01\0\0\0\x02\x01\0\0\0x\0\0\0\0", 18))).size(), 1);
    for (const QByteArray& body : cases)
        EXPECT_TRUE(Decode(Sealed(body)).isEmpty()) << body.toHex().toStdString();
}

TEST(MachineStoreFormat, RefusesToEncodePastTheSizeLimit)
{
    const QList<Value> tooLarge = {
        {QStringLiteral("blob"), ValueType::Binary, QByteArray(MaxFileSize, 'x')}};
    EXPECT_TRUE(Encode(tooLarge).isEmpty());
}

} // namespace
