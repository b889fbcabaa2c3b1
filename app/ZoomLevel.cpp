/*
 * Stores the zoom level as the bit pattern of a double in a fixed byte order, so that reading
 * gives back exactly the level written.
 */
#include "ZoomLevel.h"

#include "MachineStore.h"

#include <QtEndian>

#include <bit>
#include <cstdint>

namespace {

const QString ZoomLevelValue = QStringLiteral("zoomlevel");
constexpr qsizetype ZoomLevelSize = sizeof(double);

} // namespace

double ReadZoomLevel(const MachineStore& store)
{
    const std::optional<QByteArray> data = store.ReadBinary(ZoomLevelValue);
    // The length is checked first, as the conversion below reads eight bytes whatever the array
    // holds.
    if (!data || data->size() != ZoomLevelSize)
        return 0;
    return std::bit_cast<double>(qFromLittleEndian<std::uint64_t>(data->constData()));
}

void WriteZoomLevel(MachineStore& store, double level)
{
    QByteArray data(ZoomLevelSize, Qt::Uninitialized);
    qToLittleEndian(std::bit_cast<std::uint64_t>(level), data.data());
    store.WriteBinary(ZoomLevelValue, data);
}
