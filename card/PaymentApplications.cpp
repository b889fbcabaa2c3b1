#include "PaymentApplications.h"

namespace {

QByteArray SelectByName(const char* identifier)
{
    return QByteArray::fromHex("00A4040007") + QByteArray::fromHex(identifier);
}

} // namespace

const QList<QByteArray>& PaymentApplicationSelects()
{
    static const QList<QByteArray> selects{
        SelectByName("A0000000031010"), // VISA Credit
        SelectByName("A0000000032010"), // VISA Electron
        SelectByName("A0000000033010"), // VISA Interlink
        SelectByName("A0000000034010"), // Visa Specific
        SelectByName("A0000000035010"), // Visa Specific
        SelectByName("A0000000038010"), // VISA plus
        SelectByName("A0000000041010"), // MasterCard Credit
        SelectByName("A0000000042010"), // MasterCard Specific
        SelectByName("A0000000043060"), // Maestro (Debit)
        SelectByName("A0000000044010"), // MasterCard Specific
        SelectByName("A0000000045010"), // MasterCard Specific
        SelectByName("A0000000046000"), // Cirrus
        SelectByName("A0000000250000"), // America Express
        SelectByName("A0000001410001"), // Pagobancomat
        SelectByName("A0000002284010"), // SAMA
        SelectByName("A0000002774010"), // INTERAC
    };
    return selects;
}

QByteArray ReadRecordCommand(quint8 record, quint8 le)
{
    QByteArray command = QByteArray::fromHex("00B2000C00");
    command[2] = static_cast<char>(record);
    command[4] = static_cast<char>(le);
    return command;
}
