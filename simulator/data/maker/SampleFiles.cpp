/*
 * Builds the sample card files in memory as tag-length-value records, from fixed texts and hex
 * strings plus the photo passed in. SampleFiles runs the builders and maps their results by file
 * name. The identity file carries a hash of the photo, and its signature placeholder is hashed
 * from the identity file, so another photo changes all three while the remaining files stay the
 * same.
 */
#include "SampleFiles.h"

#include "Tlv.h"

#include <QCryptographicHash>

namespace {

QByteArray Text(const char* text)
{
    return QByteArray(text);
}

// Stands in for a signature of the national registry, whose key the test PKI does not keep:
// 128 bytes that look like one and stay the same from one run to the next.
QByteArray SignaturePlaceholder(const QByteArray& signedFile)
{
    QByteArray signature;
    QByteArray block = signedFile;
    // A SHA-256 digest has 32 bytes, so four rounds give exactly 128; each round hashes the digest
    // before it, which keeps the blocks from repeating.
    while (signature.size() < 128) {
        block = QCryptographicHash::hash(block, QCryptographicHash::Sha256);
        signature += block;
    }
    return signature.left(128);
}

// The items lie at the top level, without an outer template: the demo's decoder takes a file for
// an identity card when it finds tag 07 there. Tag 11 holds the photo's 20-byte SHA-1, so it
// matches only the same JPEG bytes.
QByteArray IdentityFile(const QByteArray& photoJpeg)
{
    return Tlv(0x01, Text("592123456789")) +
           Tlv(0x02, QByteArray::fromHex("534C494E336600296CFF2623660B0826")) +
           Tlv(0x03, Text("14.03.2022")) + Tlv(0x04, Text("14.03.2032")) + Tlv(0x05, Text("Gent")) +
           Tlv(0x06, Text("85073003328")) + Tlv(0x07, Text("Vermeulen")) +
           Tlv(0x08, Text("Alice Marie")) + Tlv(0x09, Text("J")) + Tlv(0x0A, Text("Belg")) +
           Tlv(0x0B, Text("Brugge")) + Tlv(0x0C, Text("30 JUL 1985")) + Tlv(0x0D, Text("V")) +
           Tlv(0x0F, Text("1")) + Tlv(0x10, Text("0")) +
           Tlv(0x11, QCryptographicHash::hash(photoJpeg, QCryptographicHash::Sha1));
}

QByteArray AddressFile()
{
    return Tlv(0x01, Text("Korenlei 7")) + Tlv(0x02, Text("9000")) + Tlv(0x03, Text("Gent"));
}

// The inner items are encoded first because the outer length counts them: here they come to 70
// bytes, so the file starts with 61 46 and is 72 bytes long.
QByteArray ExtendedIdentityFile()
{
    return Tlv(0x61, Tlv(0x5F01, Text("SPZ4K8Q21")) + Tlv(0x5F02, Text("WEBER")) +
                         Tlv(0x5F03, Text("JONAS LUC")) + Tlv(0x5F04, Text("19910412")) +
                         Tlv(0x5F05, Text("M")) + Tlv(0x5F06, Text("UTO")) +
                         Tlv(0x5F07, Text("20310930")) + Tlv(0x5F08, Text("UTO")));
}

QByteArray ExtendedIdentityMoreFile()
{
    return Tlv(0x62, Tlv(0x5F10, Text("Westhaven")) + Tlv(0x5F11, Text("182")) +
                         Tlv(0x5F12, Text("19910412-00731")));
}

QByteArray ExtendedIdentityMoreV2File()
{
    return Tlv(0x63, Tlv(0x5F20, Text("02")) + Tlv(0x5F21, Text("Westhaven")) +
                         Tlv(0x5F22, Text("20210930")));
}

QByteArray ExtendedAddressFile()
{
    return Tlv(0x64, Tlv(0x5F30, Text("Lindenweg")) + Tlv(0x5F31, Text("23")) +
                         Tlv(0x5F32, Text("4530")) + Tlv(0x5F33, Text("Westhaven")) +
                         Tlv(0x5F34, Text("UTO")));
}

// A record template of exactly 124 bytes (70 7C), the form the client keeps: track 2
// equivalent data, the card number, holder name, dates, country, risk management data and
// the holder verification list, topped up with issuer discretionary data.
QByteArray PaymentRecord()
{
    const QByteArray body =
        Tlv(0x57, QByteArray::fromHex("6799991234567891D28122010000012340000F")) +
        Tlv(0x5A, QByteArray::fromHex("6799991234567891")) + Tlv(0x5F20, Text("VERMEULEN/ALICE")) +
        Tlv(0x5F24, QByteArray::fromHex("281231")) + Tlv(0x5F25, QByteArray::fromHex("230101")) +
        Tlv(0x5F28, QByteArray::fromHex("0056")) + Tlv(0x5F34, QByteArray::fromHex("01")) +
        Tlv(0x9F07, QByteArray::fromHex("FF00")) +
        Tlv(0x8C, QByteArray::fromHex("9F02069F03069F1A0295055F2A029A039C019F3704")) +
        Tlv(0x8E, QByteArray::fromHex("0000000000000000420341031E031F00"));
    constexpr qsizetype TemplateLength = 0x7C;
    // The 3 is the filler item's own two-byte tag and its length byte. The body has 116 bytes, so
    // 124 - 116 - 3 leaves 5 filler digits; a body over 121 bytes would leave no room for the
    // item.
    const qsizetype discretionary = TemplateLength - body.size() - 3;
    return Tlv(0x70, body + Tlv(0x9F1F, QByteArray(discretionary, '0')));
}

} // namespace

QMap<QString, QByteArray> SampleFiles(const QByteArray& photoJpeg)
{
    const QByteArray identity = IdentityFile(photoJpeg);
    const QByteArray address = AddressFile();
    return {
        {"identity.bin", identity},
        {"identity-signature.bin", SignaturePlaceholder(identity)},
        {"address.bin", address},
        {"address-signature.bin", SignaturePlaceholder(address)},
        {"photo.jpg", photoJpeg},
        {"extended-identity.bin", ExtendedIdentityFile()},
        {"extended-identity-more.bin", ExtendedIdentityMoreFile()},
        {"extended-identity-more-v2.bin", ExtendedIdentityMoreV2File()},
        {"extended-address.bin", ExtendedAddressFile()},
        {"payment-record.bin", PaymentRecord()},
    };
}
